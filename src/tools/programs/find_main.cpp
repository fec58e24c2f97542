// FIND: shows the lines of its input that hold a text (see find.h).
#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "tools/programs/dos_tool.h"
#include "tools/programs/find.h"

int main(int argc, char** argv) {
  return zolt::run_dos_tool(argc, argv, "FIND", zolt::FIND_USAGE, 2, [](const std::vector<std::string>& args) {
    zolt::FindRequest request;
    if (const std::string error = zolt::parse_find_arguments(args, request); !error.empty()) {
      zolt::console_write(2, error + "\r\n");
      return 2;
    }
    zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
    return zolt::run_find(dos, request, 0, 1, 2);
  });
}
