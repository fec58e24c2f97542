// The drive map: drive letters mapped to host folders by ZOLT_DRIVES, or
// by the drive map file when ZOLT_DRIVES is not set.
//
//   ZOLT_DRIVES='C=/srv/pc98/c;D=/srv/pc98/d,scsi;A=/media/floppy,fd'
//
// The file, $XDG_CONFIG_HOME/zolt/drives (~/.config/zolt/drives when
// XDG_CONFIG_HOME is unset), holds the same entries one a line:
//
//   # the fixed disk and the floppy drive
//   C=/srv/pc98/c
//   A=/media/floppy,fd
//
// kind   device code        meaning
// hd     80h, 81h, ...      fixed disk (default kind): always usable
// scsi   A0h, A1h, ...      SCSI fixed disk: always usable
// fd     90h, 91h, ...      1 MB floppy: not ready (sense 60h) while the folder
//                           does not exist, write-protected (10h) while it is
//                           not writable
// fd640  70h, 71h, ...      640 KB floppy, sensed like fd
// other  E8h               a drive the menu cannot probe (like a RAM disk)
//
// Codes are given per kind in letter order. An unmapped letter has code 00h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zolt {

enum class DriveKind { hd, scsi, fd, fd640, other };

struct DriveEntry {
  int number = 0;             // 0 = A ... 25 = Z
  std::string host_folder;    // absolute, without a trailing '/'
  DriveKind kind = DriveKind::hd;
  std::uint8_t device_code = 0;
};

// Disk BIOS sense status bits for floppy drives.
inline constexpr std::uint8_t SENSE_NOT_READY = 0x60;
inline constexpr std::uint8_t SENSE_WRITE_PROTECTED = 0x10;

// Where the map of a process came from.
enum class DriveMapOrigin { variable, file, working_directory };

class DriveMap {
 public:
  // Parses a ZOLT_DRIVES value. Host folders are made absolute against
  // base_dir. On a malformed value returns nullopt and sets error to a
  // one-line message that names the bad entry. A mapped folder that does not
  // exist is accepted here (a floppy without a medium); the programs refuse
  // a fixed disk without its folder (from_environment_or_exit).
  static std::optional<DriveMap> parse(std::string_view value, const std::string& base_dir,
                                       std::string& error);

  // Parses the text of a drive map file (file_name is used in messages):
  // one X=FOLDER[,KIND] a line; blanks at both ends of a line, blank lines
  // and lines that begin with "#" are skipped. A folder is absolute or
  // begins with "~/" (the folder home). On a bad line returns nullopt and
  // sets error to a one-line message "FILE:LINE: ...".
  static std::optional<DriveMap> parse_file(std::string_view text, const std::string& file_name,
                                            const std::string& home, std::string& error);

  // The map of this process: ZOLT_DRIVES when it is set and not empty;
  // else the drive map file (drive_map_file_path) when it exists; else
  // drive C = cwd. origin, when given, is set to where it came from.
  static std::optional<DriveMap> from_environment(const std::string& cwd, std::string& error,
                                                  DriveMapOrigin* origin = nullptr);

  // Same as from_environment, but prints the message to stderr and exits
  // with status 1 on a malformed value or file, and on a fixed disk (hd,
  // scsi) whose folder is missing or not a folder (folder_error). Without
  // either a ZOLT_DRIVES or a file it prints the one line of
  // no_drive_map_notice to stderr and goes on with drive C = cwd.
  static DriveMap from_environment_or_exit();

  // The one-line message about the first fixed disk whose folder does not
  // exist or is not a folder; "" when there is none. Floppy drives may miss
  // their folder (no medium); "other" drives are never used. It names the
  // entry as ZOLT_DRIVES gave it, or the file and the line.
  std::string folder_error() const;

  const DriveEntry* find(int drive_number) const;  // nullptr when unmapped
  std::uint8_t device_code(int drive_number) const;

  // The disk BIOS sense status of a floppy drive: SENSE_NOT_READY when its
  // folder does not exist (or is not a folder), SENSE_WRITE_PROTECTED when it
  // has no write permission bit (for root too) or this process cannot write
  // it, else 0. For other kinds: 0. Never touches anything but
  // the folder itself.
  std::uint8_t sense(int drive_number) const;

  // The canonical ZOLT_DRIVES value (for the environment of child programs).
  std::string to_string() const;

  const std::vector<DriveEntry>& entries() const { return entries_; }  // in the order given

 private:
  // One "X=FOLDER[,KIND]" entry, folder made absolute against base_dir.
  // false with problem set (a message without its "ZOLT_DRIVES: " or
  // "FILE:LINE: ") when it is malformed.
  static bool parse_entry(const std::string& entry, const std::string& base_dir, DriveEntry& drive,
                          std::string& problem);
  // The device codes per kind in letter order.
  void assign_device_codes();

  std::vector<DriveEntry> entries_;
  std::string file_;          // the drive map file it was read from; "" for ZOLT_DRIVES
  std::vector<int> lines_;    // the file's line of each entry (with file_)
};

// The drive map file: $XDG_CONFIG_HOME/zolt/drives when XDG_CONFIG_HOME is an
// absolute folder, else $HOME/.config/zolt/drives; "" when HOME is not
// absolute either.
std::string drive_map_file_path();

// Reads the drive map file. nullopt without error when it does not exist;
// nullopt with error when it cannot be read or holds a bad line.
std::optional<DriveMap> read_drive_map_file(const std::string& path, std::string& error);

// The one line said when neither ZOLT_DRIVES nor the drive map file gives a
// map: drive C is then the working directory cwd, and how to keep a map.
std::string no_drive_map_notice(const std::string& cwd, const std::string& file);

}  // namespace zolt
