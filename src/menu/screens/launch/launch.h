// Launch preparation, the missing-file error screens and external commands.
#pragma once

#include <string>

namespace zolt {

struct MenuState;
struct AppRecord;

// Result of prepare_zol_launch: error ZOL_LAUNCH_READY with a command line
// for ZOL, or ZOL_STARTUP_FILE_MISSING (AUTOEXEC or CONFIG) or
// ZOL_SYSTEM_FILE_MISSING (IO or MSDOS).
inline constexpr int ZOL_LAUNCH_READY = 0;
inline constexpr int ZOL_STARTUP_FILE_MISSING = 1;
inline constexpr int ZOL_SYSTEM_FILE_MISSING = 2;
struct ZolLaunch {
  int error = ZOL_LAUNCH_READY;
  std::string command_line;
};
ZolLaunch prepare_zol_launch(MenuState& state, int n);

// Results of prepare_batch_launch. LAUNCH_WRITE_FAILED (3, below): a
// hand-over file could not be written (the user has been told on screen and
// the partial files are gone).
inline constexpr int BATCH_LAUNCH_READY = 0;          // hand-over files written
inline constexpr int BATCH_AUTOEXEC_MISSING = 1;
inline constexpr int BATCH_DEVICE_FILE_MISSING = 2;   // a device definition file
int prepare_batch_launch(MenuState& state, int n);
// Results of append_text_file (LAUNCH_WRITE_FAILED: a read or write failed).
inline constexpr int APPEND_DONE = 0;
inline constexpr int APPEND_FILE_MISSING = 1;   // one of the two files does not exist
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
// COMMAND_BATCH_WRITTEN when written; COMMAND_NOT_SET when the command is
// empty (nothing written); COMMAND_TOOL_MISSING when it begins with the macro
// of an editor or the file manager whose program cannot be found (row 25 has
// said so; nothing written); or LAUNCH_WRITE_FAILED when the batch could not
// be written (the user has been told, no partial file is left, and the menu
// stays).
inline constexpr int COMMAND_BATCH_WRITTEN = 0;
inline constexpr int COMMAND_NOT_SET = 1;
inline constexpr int COMMAND_TOOL_MISSING = 2;
int write_command_batch(MenuState& state, int command_number, int n);

}  // namespace zolt
