// ZOLT306, the launcher loop: starts the menu program ZOLT_EXE.EXE from its
// own folder, runs the hand-over batch that the menu leaves behind through
// the command interpreter, unloads the drivers with DELDRV.EXE when the
// device list exists, deletes the hand-over files and starts the menu again,
// until the menu ends without leaving a batch. Only a batch that the menu
// wrote in the cycle is run: one that was there before the menu started
// (left from before and not deletable, a read-only drive) ends the loop as
// if there were none. Exit status 0, 1 when the menu program cannot be run
// or a batch cannot be deleted, 2 when the menu could not save its data
// files at its end (MENU_STATUS_NOT_SAVED), and 128 + N when the menu was
// ended by signal N (130 as well when the session's window was closed).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/processes.h"

namespace zolt {

// The launcher's console: its messages and the key press after the size
// warning.
class LauncherConsole {
 public:
  virtual ~LauncherConsole() = default;
  virtual void write(const std::string& sjis) = 0;
  virtual void wait_key() = 0;
};

struct LauncherSetup {
  std::string own_path;                  // host path of the launcher's executable file
  std::vector<std::string> args;         // the command-line words after the name (Shift-JIS)
  // The size of the menu program built with this launcher; none when the
  // build recorded none (then no size check is made).
  std::optional<std::uint64_t> expected_menu_size;
  // With the session's window: true once its user has closed it. The loop
  // then ends as by Ctrl+C (status 130) instead of starting the menu again.
  std::function<bool()> window_closed;
};

inline constexpr const char* MENU_PROGRAM_NAME = "ZOLT_EXE.EXE";
inline constexpr const char* BATCH_TEMPLATE = " :\\ZOLT_BAT.BAT";
inline constexpr const char* DEVICE_LIST_TEMPLATE = " :\\ZOLT_DEV.CFG";

// The menu program in folder: the entry named ZOLT_EXE.EXE without regard to
// case (an exact match wins) that is a regular file. Its host path and size.
struct MenuProgram {
  std::string host_path;
  std::uint64_t size = 0;
};
std::optional<MenuProgram> find_menu_program(const std::string& folder);

// The user argument: the first word when there is one, else the value of
// ZOLT when it is set and not empty, else none.
std::optional<std::string> user_argument(const Dos& dos, const std::vector<std::string>& args);

// The launcher loop. Returns 0 when the menu ended without a batch, 1 when
// the menu program is missing (or a batch file cannot be deleted, which
// would otherwise run again after every later menu exit), 2 when the menu's
// last save failed, 128 + N after a signal.
int run_launcher(Dos& dos, Processes& processes, LauncherConsole& console,
                 const LauncherSetup& setup);

}  // namespace zolt
