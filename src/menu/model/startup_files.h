// The paths of an application's start-up files (AUTOEXEC.ext, CONFIG.ext in
// its folder) and of the system files of the drive it boots from.
#pragma once

#include <string>

namespace zolt {

struct MenuState;
struct AppRecord;

// File kinds of startup_file_path.
inline constexpr int STARTUP_AUTOEXEC = 0;
inline constexpr int STARTUP_CONFIG = 1;
inline constexpr int SYSTEM_IO = 2;
inline constexpr int SYSTEM_MSDOS = 3;

// The DOS path of a file of the record (in upper case), or "" when the
// record has no such file (a start-up file of an entry that is neither a ZOL
// nor a batch launch).
std::string startup_file_path(MenuState& state, const AppRecord& record, int file_kind);

// The other system's extension, when the record boots the other system and
// one is set; empty otherwise.
std::string other_system_extension(const MenuState& state, const AppRecord& record);

}  // namespace zolt
