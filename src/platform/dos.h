// The DOS services of the host: drives, current drive and directories, DOS
// paths, files, attributes, directory search, environment and program search.
//
// Everything here speaks DOS: paths are Shift-JIS DOS paths ("C:\MENU\X.CFG",
// "..\A", "B:FILE"), results are DOS error numbers. Host paths appear only
// where a host program must be started or a host file opened.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drives.h"

struct stat;

namespace zolt {

// DOS error numbers used as results (0 = done).
namespace dos_error {
inline constexpr int none = 0;
inline constexpr int file_not_found = 2;
inline constexpr int path_not_found = 3;
inline constexpr int access_denied = 5;
inline constexpr int invalid_drive = 15;
inline constexpr int no_more_files = 18;
inline constexpr int write_protected = 19;
inline constexpr int not_ready = 21;
inline constexpr int write_fault = 29;   // disk full and other write failures
inline constexpr int read_fault = 30;
}  // namespace dos_error

// DOS attribute bits.
namespace dos_attr {
inline constexpr std::uint8_t read_only = 0x01;
inline constexpr std::uint8_t hidden = 0x02;
inline constexpr std::uint8_t system = 0x04;
inline constexpr std::uint8_t volume = 0x08;
inline constexpr std::uint8_t directory = 0x10;
inline constexpr std::uint8_t archive = 0x20;
inline constexpr std::uint8_t all = 0xFF;   // search mask matching every entry
}  // namespace dos_attr

// Longest DOS path (drive, colon, backslash and the rest) that resolves.
inline constexpr std::size_t DOS_PATH_MAX = 127;

struct ResolvedPath {
  int drive = 0;              // 0 = A
  std::string dos_path;       // canonical "X:\DIR\NAME", existing components spelt as found
  std::string host_path;      // absolute host path inside the drive's folder
  bool is_device = false;     // NUL or CON (host_path is then /dev/null or empty)
};

struct FindEntry {
  std::string name;           // Shift-JIS name as the host folder holds it
  std::uint8_t attributes = 0;
  std::uint32_t size = 0;     // bytes (clamped), 0 for folders
  std::string host_path;      // the host entry it is (empty for "." and ".."), so that a
                              // command working through many entries needs no second lookup
};

// The state of one directory search; searches nest freely because each holds
// its own state.
class DirSearch {
 public:
  DirSearch();
  ~DirSearch();
  DirSearch(DirSearch&&) noexcept;
  DirSearch& operator=(DirSearch&&) noexcept;
  struct State;
  std::unique_ptr<State> state;
};

// A replacement of a file, written beside it and flushed, not yet in place
// (Dos::stage_replacement). Several can be staged and then put in place one
// right after the other, so that files saved together are never out of step
// for longer than a rename.
struct StagedFile {
  std::string temp_host;     // the written file beside the target ("" when none)
  std::string target_host;   // the host file it is to replace
  std::string folder_host;   // their folder
  // The file it replaces, as it was when the new one was staged.
  bool old_existed = false;
  std::uint64_t old_device = 0;
  std::uint64_t old_inode = 0;
};

// The lines of a text file's bytes, as Dos::read_lines reads them: CR LF,
// LF alone, a last line without an end; the text ends at the end-of-file
// mark 1Ah. Lines come without their ends.
std::vector<std::string> text_lines(const std::string& bytes);

// Makes the process ignore SIGXFSZ, so that a write past the file-size limit
// fails with EFBIG (a write fault taken by the caller's error path) instead
// of ending the program half-way through a file. Every Dos does this when it
// is made; a program that has no Dos calls it itself.
void ignore_file_size_signal();

class Dos {
 public:
  // Takes the host working directory to find the current drive; when it lies
  // outside every drive, changes to the root of the first drive in the map.
  explicit Dos(DriveMap drives);

  const DriveMap& drives() const { return drives_; }
  int major_version() const { return 5; }

  // -- current drive and directories --------------------------------------
  int current_drive() const;                       // 0 = A
  int set_current_drive(int drive);                // 0, or invalid_drive / not_ready
  // The drive's current directory as DOS reports it: no drive, no leading
  // backslash ("" at the root, "MENU\SUB" below it).
  std::string current_directory(int drive) const;
  int change_directory(const std::string& dos_path);  // CD; 0 or path_not_found

  // -- paths ---------------------------------------------------------------
  // Resolves a DOS path. "X:" selects the drive, a path without a leading
  // "\" is relative to that drive's current directory, "\" and "/" separate,
  // "." is skipped, ".." never climbs above the drive's root. Components
  // match host names without regard to ASCII case (an exact match wins); a
  // missing last component is kept as given. Errors: invalid_drive for an
  // unmapped letter, not_ready for a floppy without a medium (the folder is
  // not touched), path_not_found for a missing folder on the way or a path
  // longer than DOS_PATH_MAX. A symbolic link must stay inside the drive's
  // folder: one that leads out of it, or nowhere, is refused
  // (access_denied, or path_not_found on the way for one that leads
  // nowhere), and link_out, when given, says that this was the reason.
  std::optional<ResolvedPath> resolve(const std::string& dos_path, int* error = nullptr,
                                      bool* link_out = nullptr) const;
  // The DOS path of a host path that lies inside a drive's folder.
  std::optional<std::string> dos_path_of_host(const std::string& host_path) const;

  // -- files ---------------------------------------------------------------
  // Text lines: CR LF, LF alone, a last line without an end; reading stops at
  // the end-of-file mark 1Ah. Lines are returned without their ends.
  int read_lines(const std::string& path, std::vector<std::string>& lines) const;
  // Creates or overwrites; each line is written followed by CR LF.
  int write_lines(const std::string& path, const std::vector<std::string>& lines);
  // Appends lines, each followed by CR LF; creates the file when missing.
  int append_lines(const std::string& path, const std::vector<std::string>& lines);
  int read_file(const std::string& path, std::string& bytes) const;
  int write_file(const std::string& path, const std::string& bytes);
  // Written beside the old file, flushed and renamed over it: the old file
  // stays whole when anything fails. The file beside it is named
  // ".NAME.new-PID-N" (remove_stale_replacements clears what a killed
  // program left).
  int replace_file(const std::string& path, const std::string& bytes);
  // replace_file in two steps: stage writes and flushes the new file beside
  // the old one (nothing is left behind when it fails); commit renames it
  // over the old file; discard removes a staged file that is not wanted.
  // A commit of several files renames each with sync_folder false and then
  // flushes the folder once (sync_replacement_folder), so that the renames
  // follow each other closely.
  int stage_replacement(const std::string& path, const std::string& bytes, StagedFile& staged);
  int commit_replacement(StagedFile& staged, bool sync_folder = true);
  void sync_replacement_folder(const StagedFile& staged);
  void discard_replacement(StagedFile& staged);
  // Puts several staged files in place as one change. A journal that names
  // them is written and flushed beside the first file, then each is renamed
  // over its old file, then the journal goes. A program killed (or a machine
  // stopped) at any moment leaves the old files with nothing done, or the
  // journal, from which finish_replacements puts the rest in place: so
  // whoever calls finish_replacements before reading sees all the old files
  // or all the new ones. The journal is ".NAME.commit" beside the first
  // file. Returns dos_error::none, or the error and in failed the index of
  // the file it concerns. Each file put in place has its temp_host cleared:
  // when none has, nothing changed (the journal could not be written or the
  // first rename failed) and the staged files are still to be committed or
  // discarded; else the journal stays and puts the rest in place later.
  int commit_replacements(const std::vector<StagedFile*>& files, std::size_t& failed);
  // Finishes what commit_replacements of a program that no longer runs left
  // undone for these paths: each staged file the journal names and that is
  // still there is renamed over its file, unless that file is no longer the
  // one the commit replaced (someone wrote it since: the staged file is
  // dropped). Returns dos_error::none, or the error that stopped it (the
  // journal then stays for the next time).
  int finish_replacements(const std::vector<std::string>& paths);
  // Removes the files that replace_file of a program that no longer runs
  // left beside each of paths (a save cut short by kill -9); a running
  // program's file stays. Each folder is listed once. Returns how many went.
  int remove_stale_replacements(const std::vector<std::string>& paths);
  // Random-access records: size bytes at offset (a short read gives what
  // is there); write extends the file as needed.
  int read_record(const std::string& path, std::uint32_t offset, std::size_t size, std::string& out) const;
  int write_record(const std::string& path, std::uint32_t offset, const std::string& data);
  int delete_file(const std::string& path);
  int rename_file(const std::string& from, const std::string& to);
  int make_directory(const std::string& path);
  int remove_directory(const std::string& path);

  // -- descriptors (dos_streams.cpp), for commands that stream a file ------
  // A plain file opened for reading: fd is the descriptor, or -1 for NUL
  // (which reads as empty); CON is refused (access_denied), as is a folder.
  int open_read(const std::string& path, int& fd) const;
  // The same for a file that find_first of this Dos found; info (when
  // given) gets its fstat.
  int open_read(const FindEntry& found, int& fd, struct ::stat* info = nullptr) const;
  // The file target (resolved) created or emptied, or opened at its end
  // when append is set, as DOS's create does it: not on a write-protected
  // drive, not over a folder, nor over a read-only, hidden or system file
  // (access_denied), and only a name that may be made. fd is -1 for NUL.
  int open_write(const ResolvedPath& target, bool append, int& fd);

  // -- attributes ----------------------------------------------------------
  // Read-only from the owner's write permission, directory from the entry's
  // type, hidden/system/archive from user.DOSATTRIB ("0x.." text) or, on a
  // FAT file system, from its own attributes.
  int get_attributes(const std::string& path, std::uint8_t& attributes) const;
  int set_attributes(const std::string& path, std::uint8_t attributes);

  // -- directory search ----------------------------------------------------
  // Find first / next as on DOS: the last component may hold * and ? in its
  // name and extension parts ("*.*" matches every name). Ordinary files are
  // always found (read-only and archive count as ordinary); hidden, system
  // and directory entries only when their bit is in the mask; "." and ".."
  // are reported in every folder but a drive's root. Returns 0,
  // file_not_found / no_more_files, path_not_found, invalid_drive or
  // not_ready.
  int find_first(const std::string& pattern, std::uint8_t mask, DirSearch& search, FindEntry& found) const;
  int find_next(DirSearch& search, FindEntry& found) const;
  // Find first in the folder that parent's last entry names (parent's last
  // find gave a directory), for name_pattern (a name with wildcards, no
  // folder): the same as find_first of that folder's path followed by
  // name_pattern, but the folder is taken as the parent search found it, not
  // looked up again from the drive's root, so a walk of a whole tree lists
  // each folder once (whatever the case of its host names).
  int find_first_in(const DirSearch& parent, const std::string& name_pattern, std::uint8_t mask,
                    DirSearch& search, FindEntry& found) const;
  // The names find_first and find_next would hand out for pattern and mask,
  // in their order, without attributes, sizes or host paths: for a command
  // that needs no more (FOR's set). It decides each entry by the same rules
  // with less asked of the host: an entry that the folder's listing shows as
  // a file or a folder takes no stat, and none takes its extended attribute
  // when the mask admits hidden and system entries alike. The same results
  // as find_first.
  int find_names(const std::string& pattern, std::uint8_t mask, std::vector<std::string>& names) const;

  // -- environment ---------------------------------------------------------
  // Values are Shift-JIS; the host environment holds them in UTF-8. The DOS
  // PATH is kept in the host variable ZOLT_DOS_PATH, apart from the host's
  // own PATH.
  std::optional<std::string> get_env(const std::string& name) const;
  void set_env(const std::string& name, const std::string& value);
  void unset_env(const std::string& name);

  // -- programs ------------------------------------------------------------
  // Finds a program for a command word: with a folder or drive in the word,
  // there only; else the current directory, then the DOS PATH, each as NAME,
  // NAME.COM, NAME.EXE, NAME.BAT (an extension given is tried as it is);
  // then the folder of this system's own programs; last the host's PATH.
  // Returns the host path.
  std::optional<std::string> find_program(const std::string& word) const;
  // The command interpreter: COMSPEC (a DOS path, or a host path when it is
  // not of the form X:...), else COMMAND beside this program. Host path.
  std::string command_interpreter() const;

 private:
  // The host working directory follows the current drive's current
  // directory (best effort: a folder that is gone leaves it where it is).
  void follow_current_directory() const;
  // A file about to be written: resolved, not a folder, not read-only, on a
  // drive that takes writes. 0 or the DOS error.
  int writable_target(const std::string& path, ResolvedPath& target, bool must_exist) const;
  // The entries of the folder that search's state names, for find_first and
  // find_first_in.
  int search_folder(const std::string& name_pattern, std::uint8_t mask, DirSearch& search, FindEntry& found) const;
  // The folder part of pattern resolved into search's state, and the name
  // part; 0 or the DOS error.
  int begin_search(const std::string& pattern, DirSearch& search, std::string& name_pattern) const;
  // The entries of that folder that match, into search's state (names only:
  // each entry with its name alone). 0, file_not_found or access_denied.
  int collect_entries(const std::string& name_pattern, std::uint8_t mask, DirSearch& search, bool names_only) const;

  DriveMap drives_;
  int current_drive_ = 2;
  std::vector<std::string> current_dirs_;   // per drive number 0-25, DOS form
};

// The full host path of the running program's executable file, and its folder.
std::string own_program_path();
std::string own_program_folder();

}  // namespace zolt
