// Opening the window from a program linked statically (see window_open.h):
// the process becomes the same program linked dynamically, which can load
// the window module. The arguments are the process's own, as the kernel
// keeps them (/proc/self/cmdline), so nothing of them is lost or re-encoded.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/window_open.h"

namespace zolt::window {

namespace {

// The process's arguments, argv[0] first; empty when they cannot be read.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  for (std::size_t pos = 0; pos < all.size();) {
    const std::size_t end = all.find('\0', pos);
    args.push_back(all.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return args;
}

}  // namespace

std::unique_ptr<FrontEnd> hand_over_window(Clock&, const FallbackMaker&) {
  const std::string own = own_program_path();
  const std::string twin = own + WINDOW_TWIN_SUFFIX;
  std::vector<std::string> args = own_arguments();
  if (own.empty() || args.empty()) {
    std::fputs("ZOLT_DISPLAY=window: the program's own path or arguments cannot be read; using the terminal\n",
               stderr);
    return nullptr;
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::fflush(nullptr);
  ::execv(twin.c_str(), argv.data());
  std::fprintf(stderr, "ZOLT_DISPLAY=window: %s cannot be started (%s); using the terminal\n", twin.c_str(),
               std::strerror(errno));
  return nullptr;
}

}  // namespace zolt::window
