// Launch preparation, the missing-file error screens and external commands.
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

std::string startup_file_path(MenuState& state, const AppRecord& record, int file_kind);

// Result of prepare_zol_launch: error 0 with a command line for ZOL, or
// error 1 (a start-up file is missing) or 2 (a system file is missing).
struct ZolLaunch {
  int error = 0;
  std::string command_line;
};
ZolLaunch prepare_zol_launch(MenuState& state, int n);

// 0 = hand-over files written; 1 = the AUTOEXEC file is missing; 2 = a device
// definition file is missing; 3 = a hand-over file could not be written (the
// user has been told on screen and the partial files are gone).
int prepare_batch_launch(MenuState& state, int n);
// 0 = appended; 1 = one of the two files does not exist (3: a write failed).
int append_text_file(MenuState& state, const std::string& source, const std::string& destination);

void show_zol_launch_error(MenuState& state, int error, int n);
void show_batch_launch_error(MenuState& state, int error, int n);

// Result of prepare_batch_launch when a hand-over file could not be written.
inline constexpr int LAUNCH_WRITE_FAILED = 3;
// The screen shown when a hand-over file could not be read or written (disk
// full, read-only root, a folder in the way): names the path and the cause
// (from error, the DOS error of the failed call) and waits for a key.
// for_command: true for an external command, false for a batch launch.
void show_handover_write_error(MenuState& state, const std::string& path, bool for_command, int error);

std::string expand_command_macros(MenuState& state, const std::string& command, int n);
// Writes the hand-over batch of external command number (1-10) for entry n.
// 0 when written; non-zero when it could not be (the user has been told, no
// partial file is left, and the menu stays).
int write_command_batch(MenuState& state, int command_number, int n);

}  // namespace zolt
