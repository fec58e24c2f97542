// DELDRV.EXE: unloads every device driver that ADDDRV loaded (forgets the
// records of the per-user driver state, driver_state.h). Takes no arguments.
//
// Exit status: 0 done, 1 bad arguments, 3 the state file cannot be used, 4
// unloaded but the report could not be written (a full disk).
#include <exception>
#include <string>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "tools/dos_runner/driver_state.h"

int main(int argc, char** argv) {
  zolt::ignore_file_size_signal();
  try {
    if (argc > 1) {
      bool help = std::string(argv[1]) == "/?";
      zolt::console_write(help ? 1 : 2,
                          "Usage: DELDRV\r\n  unloads the device drivers that ADDDRV loaded\r\n");
      return help ? 0 : 1;
    }
    return zolt::remove_drivers(1, 2);
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("DELDRV: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "DELDRV: internal error\r\n");
  }
  return 1;
}
