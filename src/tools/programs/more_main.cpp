// MORE: pages standard input (see more.h). Keys come from the terminal
// (/dev/tty) when standard output is one.
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <exception>
#include <string>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "tools/programs/more.h"

int main(int argc, char** argv) {
  // Output past the file-size limit fails as a write error, never kills MORE
  // half-way through.
  zolt::ignore_file_size_signal();
  try {
    if (argc > 1 && std::strcmp(argv[1], "/?") == 0) {
      zolt::console_write(1, "Usage: MORE < FILE   or   COMMAND | MORE\r\n  shows the text a screen at a time\r\n");
      return 0;
    }
    int keys = -1;
    if (zolt::console_is_terminal(1)) keys = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
    int status = zolt::run_more(0, 1, keys);
    if (keys >= 0) ::close(keys);
    return status;
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("MORE: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "MORE: internal error\r\n");
  }
  return 1;
}
