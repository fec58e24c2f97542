// ZOL: the fast-reboot tool of this system (see zol.h).
#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "tools/programs/dos_tool.h"
#include "tools/programs/zol.h"

int main(int argc, char** argv) {
  return zolt::run_dos_tool(argc, argv, "ZOL", zolt::ZOL_USAGE, 1, [](const std::vector<std::string>& args) {
    zolt::ZolRequest request;
    std::string error;
    if (!zolt::parse_zol_arguments(args, request, error)) {
      zolt::console_write(2, "ZOL: " + error + "\r\n" + zolt::ZOL_USAGE + "\r\n");
      return 1;
    }
    zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
    return zolt::run_zol(dos, request, zolt::SpawnIo{});
  });
}
