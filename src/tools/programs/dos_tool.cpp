#include "tools/programs/dos_tool.h"

#include <exception>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/sjis.h"

namespace zolt {

int run_dos_tool(int argc, char** argv, const char* name, const std::string& usage, int failure,
                 const std::function<int(const std::vector<std::string>& args)>& run) {
  ignore_file_size_signal();
  try {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.push_back(sjis::from_host(argv[i]));
    if (args.size() == 1 && args[0] == "/?") {
      console_write(1, usage + "\r\n");
      return 0;
    }
    return run(args);
  } catch (const std::exception& e) {
    console_write(2, std::string(name) + ": " + e.what() + "\r\n");
  } catch (...) {
    console_write(2, std::string(name) + ": internal error\r\n");
  }
  return failure;
}

}  // namespace zolt
