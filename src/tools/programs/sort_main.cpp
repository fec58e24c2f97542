// SORT: puts the lines of its input in order (see sort.h).
#include <unistd.h>

#include <cerrno>

#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/write_all.h"
#include "tools/programs/dos_tool.h"
#include "tools/programs/sort.h"

int main(int argc, char** argv) {
  return zolt::run_dos_tool(argc, argv, "SORT", zolt::SORT_USAGE, 1, [](const std::vector<std::string>& args) {
    zolt::SortRequest request;
    if (const std::string error = zolt::parse_sort_arguments(args, request); !error.empty()) {
      zolt::console_write(2, error + "\r\n");
      return 1;
    }
    std::string bytes;
    if (!request.file.empty()) {
      zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
      if (dos.read_file(request.file, bytes) != zolt::dos_error::none) {
        zolt::console_write(2, "File not found - " + zolt::visible_controls(request.file) + "\r\n");
        return 1;
      }
    } else {
      char buffer[1 << 16];
      for (;;) {
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          zolt::console_write(2, "SORT: Read error\r\n");
          return 1;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
      }
    }
    // The sorted text as the bytes they are, when they go to a file or a
    // pipe; a terminal gets them as console text.
    const std::string sorted = zolt::sort_text(bytes, request);
    const int error = zolt::console_is_terminal(1) ? zolt::console_write(1, sorted) : zolt::write_all(1, sorted);
    if (error != 0) {
      zolt::console_write(2, "SORT: Write error\r\n");
      return 1;
    }
    return 0;
  });
}
