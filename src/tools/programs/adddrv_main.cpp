// ADDDRV FILE: loads the device drivers named by the DEVICE= lines of FILE.
// On the host, loading checks that each driver file exists and can be
// loaded, reports it and records it in the per-user driver state
// (driver_state.h); the DOS session runs the drivers that are DOS programs
// before the next DOS program, and .SYS drivers through ZOLT_DOS_DEVLOAD's
// loader. DELDRV.EXE forgets them again.
//
// Exit status: 0 all loaded, 1 bad arguments or FILE missing, 2 a driver file
// missing (the others are loaded), 3 the state file cannot be written, 4 the
// drivers are loaded but the report could not be written (a full disk), 5 a
// .SYS driver not loaded for want of a loader (the others are loaded).
#include <exception>
#include <string>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/sjis.h"
#include "tools/dos_runner/driver_state.h"

int main(int argc, char** argv) {
  try {
    if (argc != 2 || argv[1][0] == '\0') {
      zolt::console_write(2, "Usage: ADDDRV FILE\r\n  loads the device drivers of the DEVICE= lines in FILE\r\n");
      return 1;
    }
    std::string file = zolt::sjis::from_host(argv[1]);
    if (file == "/?") {
      zolt::console_write(1, "Usage: ADDDRV FILE\r\n  loads the device drivers of the DEVICE= lines in FILE\r\n");
      return 0;
    }
    zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
    return zolt::add_drivers(dos, file, 1, 2);
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("ADDDRV: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "ADDDRV: internal error\r\n");
  }
  return 1;
}
