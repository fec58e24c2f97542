// zolt: the host tool for a settings folder (see zolt_tool.h).
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/drives.h"
#include "tools/zolt/zolt_tool.h"

int main(int argc, char** argv) {
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    zolt::Dos dos(zolt::DriveMap::from_environment_or_exit());
    const int status = zolt::run_zolt(dos, args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout.good() ? status : zolt::ZOLT_PROBLEMS;
  } catch (const std::exception& e) {
    std::cerr << "zolt: " << e.what() << '\n';
  } catch (...) {
    std::cerr << "zolt: internal error\n";
  }
  return zolt::ZOLT_PROBLEMS;
}
