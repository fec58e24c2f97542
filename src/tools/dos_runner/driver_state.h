// The device drivers that ADDDRV loaded. Loading means checking the driver
// file and recording it; the DOS session (dos_runner.h) runs each recorded
// driver that is a DOS program (a resident driver such as a mouse driver,
// MOUSE.COM) in its emulator before the next DOS program, once per
// emulator, so that it serves the programs after it. A .SYS device driver
// cannot be loaded into an emulator whose DOS has started: it is recorded
// and run through the loader that ZOLT_DOS_DEVLOAD names (a DOS program
// such as DEVLOAD.COM that takes the driver and its parameters), and
// without one ADDDRV says it is not loaded. Unloading (DELDRV.EXE) forgets
// every record; what a running emulator has loaded stays there until the
// session ends, as resident programs do.
//
// The records live in a per-user state file: ZOLT_DRIVER_STATE when it is set
// (tests), else $XDG_STATE_HOME/zolt/drivers, else
// ~/.local/state/zolt/drivers. One line per driver: its DOS path, and its
// parameters after a blank (Shift-JIS, LF ends). The file is replaced
// atomically under a lock (drivers.lock beside it), so two tools that run at
// the same time lose no record. No root rights are needed.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

namespace zolt {

// Results of the driver operations.
namespace driver_result {
inline constexpr int done = 0;
inline constexpr int file_missing = 1;     // the CONFIG-style file does not exist
inline constexpr int driver_missing = 2;   // a DEVICE= line names no file (the others are loaded)
inline constexpr int state_error = 3;      // the state file cannot be read or written
inline constexpr int output_lost = 4;      // done, but the report could not be written (said on standard error)
inline constexpr int not_loaded = 5;       // a .SYS driver without a loader (the others are loaded)
}  // namespace driver_result

// The host path of the state file.
std::string driver_state_path();

// A DEVICE= (or DEVICEHIGH=) line taken apart; false for any other line.
struct DeviceLine {
  std::string driver;   // as written
  std::string params;   // the rest of the line, trimmed
};
bool parse_device_line(const std::string& line, DeviceLine& device);

// The records as they are now (empty when there is no state file).
int read_driver_records(std::vector<std::string>& records);
// Replaces all records (an empty list removes the state file).
int write_driver_records(const std::vector<std::string>& records);

// The loader for .SYS drivers: ZOLT_DOS_DEVLOAD as DOS text, "" when unset.
std::string device_driver_loader();

// ADDDRV: reads the DEVICE= lines of config_path (a DOS path), checks that
// each driver file exists and can be loaded, reports each on out_fd
// ("... loaded") or err_fd ("Bad or missing ...", "... not loaded ...")
// and records the loaded ones.
int add_drivers(const Dos& dos, const std::string& config_path, int out_fd, int err_fd);

// DELDRV.EXE: reports each recorded driver as unloaded and forgets them all.
int remove_drivers(int out_fd, int err_fd);

}  // namespace zolt
