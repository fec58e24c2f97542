// Drive and file probing: existence tests that never reach a drive that is
// not ready.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

class Dos;

// Drive status of probe_drive.
inline constexpr int DRIVE_ABSENT = -2;      // no drive, or a device that is not supported
inline constexpr int DRIVE_NOT_READY = -1;   // floppy without a medium
inline constexpr int DRIVE_USABLE = 0;
inline constexpr int DRIVE_WRITE_PROTECTED = 1;

// Existence modes of file_exists.
inline constexpr int EXISTS_ANY = 0;         // any directory entry of that name
inline constexpr int EXISTS_NONEMPTY_DIR = 1;  // a directory holding at least one entry
inline constexpr int EXISTS_SYSTEM = 2;      // an entry with the system attribute

// What a data file's existence test found. "Cannot look" is never
// "missing": a file that can be reached by its exact name, or whose search
// failed for any reason but "no such file", exists, and cannot be read.
enum class Presence { missing, present, unreadable };

int drive_number_of(const Dos& dos, const std::string& path);
// The drive status for a device code; sense is the disk BIOS sense status,
// which only the floppy codes (70h-73h, 90h-93h) look at.
int drive_status_of(std::uint8_t device_code, std::uint8_t sense);
// True for the codes whose status comes from the disk BIOS sense.
bool needs_sense(std::uint8_t device_code);
std::uint8_t device_code_of_drive(const Dos& dos, int drive);
int probe_drive(const Dos& dos, int drive);
bool file_exists(const Dos& dos, const std::string& path, int mode);
// file_exists (mode 0) for a file that must not be taken for missing when it
// merely cannot be seen: a drive that is not ready is missing, as for
// file_exists; a folder on the way that does not exist is missing; a folder
// that cannot be listed, a link that leads nowhere or outside the drive, or
// a search the host refuses is unreadable.
Presence data_file_presence(const Dos& dos, const std::string& path);

}  // namespace zolt
