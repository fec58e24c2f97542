// Drive and file probing: every existence test looks at the drive's device
// code first and, for a floppy drive, at its sense status, so that a drive
// that is not ready is never searched.
#include "menu/model/probing.h"

#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/sjis.h"

namespace zolt {

// The first character names the drive only when it is a drive letter: a
// letter alone or followed by ":". A relative path such as "MENU\ZOLT_SYS.CFG"
// lies on the current drive; taking its "M" for drive M would test another
// drive (or none) and call existing files missing.
int drive_number_of(const Dos& dos, const std::string& path) {
  if (!path.empty() && (path.size() == 1 || path[1] == ':')) {
    char first = path[0];
    if (first >= 'a' && first <= 'z') first = static_cast<char>(first - 'a' + 'A');
    if (first >= 'A' && first <= 'Z') return first - 'A';
  }
  return dos.current_drive();
}

std::uint8_t device_code_of_drive(const Dos& dos, int drive) { return dos.drives().device_code(drive); }

bool needs_sense(std::uint8_t device_code) {
  return (device_code >= 0x70 && device_code <= 0x73) || (device_code >= 0x90 && device_code <= 0x93);
}

int drive_status_of(std::uint8_t device_code, std::uint8_t sense) {
  const std::uint8_t code = device_code;
  if (code == 0x00) return DRIVE_ABSENT;
  if ((code >= 0x68 && code <= 0x6B) || (code >= 0x80 && code <= 0x83) || (code >= 0xA0 && code <= 0xA6) ||
      code == 0xD0 || code == 0xD1 || code == 0xE0) {
    return DRIVE_USABLE;
  }
  if (!needs_sense(code)) return DRIVE_ABSENT;
  int status = DRIVE_USABLE;
  if (sense & 0x60) status = DRIVE_NOT_READY;
  if (sense & 0x10) status = DRIVE_WRITE_PROTECTED;  // tested last, and wins
  return status;
}

int probe_drive(const Dos& dos, int drive) {
  const std::uint8_t code = device_code_of_drive(dos, drive);
  // The sense is asked for only where the table calls for it.
  return drive_status_of(code, needs_sense(code) ? dos.drives().sense(drive) : 0);
}

bool file_exists(const Dos& dos, const std::string& path, int mode) {
  if (probe_drive(dos, drive_number_of(dos, path)) < 0) return false;
  DirSearch search;
  FindEntry found;
  switch (mode) {
    case EXISTS_ANY:
      return dos.find_first(path, dos_attr::all, search, found) == dos_error::none;
    case EXISTS_SYSTEM:
      return dos.find_first(path, dos_attr::all, search, found) == dos_error::none &&
             (found.attributes & dos_attr::system) != 0;
    case EXISTS_NONEMPTY_DIR:
      return dos.find_first(sjis::trim(path) + "\\*.*", dos_attr::all, search, found) == dos_error::none;
    default:
      return false;
  }
}

Presence data_file_presence(const Dos& dos, const std::string& path) {
  if (probe_drive(dos, drive_number_of(dos, path)) < 0) return Presence::missing;
  DirSearch search;
  FindEntry found;
  const int searched = dos.find_first(path, dos_attr::all, search, found);
  if (searched == dos_error::none) return Presence::present;
  if (searched == dos_error::path_not_found || searched == dos_error::invalid_drive ||
      searched == dos_error::not_ready) {
    return Presence::missing;   // a folder on the way (or the drive) is not there
  }
  if (searched != dos_error::file_not_found && searched != dos_error::no_more_files) return Presence::unreadable;
  // The search found nothing: the name may still be there, hidden from the
  // search (a link that leads nowhere or out of the drive).
  int error = dos_error::none;
  const std::optional<ResolvedPath> resolved = dos.resolve(path, &error);
  if (!resolved) return error == dos_error::path_not_found ? Presence::missing : Presence::unreadable;
  struct stat st {};
  if (!resolved->is_device && lstat(resolved->host_path.c_str(), &st) == 0) return Presence::unreadable;
  return Presence::missing;
}

}  // namespace zolt
