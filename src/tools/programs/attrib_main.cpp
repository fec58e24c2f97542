// ATTRIB: shows and sets DOS attributes (see attrib.h).
#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "tools/programs/attrib.h"
#include "tools/programs/dos_tool.h"

int main(int argc, char** argv) {
  return zolt::run_dos_tool(argc, argv, "ATTRIB", zolt::ATTRIB_USAGE, 1, [](const std::vector<std::string>& args) {
    zolt::AttribRequest request;
    std::string error;
    if (!zolt::parse_attrib_arguments(args, request, error)) {
      zolt::console_write(2, error + "\r\n" + zolt::ATTRIB_USAGE + "\r\n");
      return 1;
    }
    zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
    return zolt::run_attrib(dos, request, 1, 2);
  });
}
