// ATTRIB: shows and sets DOS attributes (see attrib.h).
#include <exception>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/sjis.h"
#include "tools/programs/attrib.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(zolt::sjis::from_host(argv[i]));
    if (args.size() == 1 && args[0] == "/?") {
      zolt::console_write(1, std::string(zolt::ATTRIB_USAGE) + "\r\n");
      return 0;
    }
    zolt::AttribRequest request;
    std::string error;
    if (!zolt::parse_attrib_arguments(args, request, error)) {
      zolt::console_write(2, error + "\r\n" + zolt::ATTRIB_USAGE + "\r\n");
      return 1;
    }
    zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
    return zolt::run_attrib(dos, request, 1, 2);
  } catch (const std::exception& e) {
    zolt::console_write(2, std::string("ATTRIB: ") + e.what() + "\r\n");
  } catch (...) {
    zolt::console_write(2, "ATTRIB: internal error\r\n");
  }
  return 1;
}
