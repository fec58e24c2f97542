// zolt: the host tool for a settings folder (see zolt_tool.h).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/drives.h"
#include "tools/zolt/zolt_output.h"
#include "tools/zolt/zolt_tool.h"

int main(int argc, char** argv) {
  try {
    zolt::use_checked_standard_output();
    std::vector<std::string> args(argv + 1, argv + argc);
    bool answered = false;
    int status = zolt::zolt_information(args, std::cout, std::cerr, answered);
    if (!answered) {
      zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
      status = zolt::run_zolt(dos, args, std::cout, std::cerr);
    }
    return zolt::finish_standard_output(status);
  } catch (const std::exception& e) {
    std::cerr << "zolt: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "zolt: internal error\n";
  }
  return zolt::ZOLT_PROBLEMS;
}
