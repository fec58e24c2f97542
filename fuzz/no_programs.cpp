// The fuzz targets start no program: this takes the place of the host
// process starter (the fuzz build leaves host_spawn.cpp out), so a command
// line that names a program runs nothing, and the program "ends" with a
// status made from its arguments (so that ERRORLEVEL varies).
#include <string>
#include <utility>
#include <vector>

#include "tools/host_spawn.h"

namespace zolt {

int spawn_and_wait(const std::string& host_path, const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>&, SpawnIo, int* start_errno) {
  if (start_errno != nullptr) *start_errno = 0;
  if (host_path.empty()) return -1;
  return static_cast<int>(argv.size() % 3);
}

}  // namespace zolt
