// FIND: shows the lines of its input that hold a text (see find.h).
#include <exception>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/sjis.h"
#include "tools/programs/find.h"

int main(int argc, char** argv) {
  zolt::ignore_file_size_signal();
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(zolt::sjis::from_host(argv[i]));
    if (args.size() == 1 && args[0] == "/?") {
      zolt::console_write(1, std::string(zolt::FIND_USAGE) + "\r\n");
      return 0;
    }
    zolt::FindRequest request;
    if (const std::string error = zolt::parse_find_arguments(args, request); !error.empty()) {
      zolt::console_write(2, error + "\r\n");
      return 2;
    }
    zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
    return zolt::run_find(dos, request, 0, 1, 2);
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("FIND: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "FIND: internal error\r\n");
  }
  return 2;
}
