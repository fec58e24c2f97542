// The fuzz targets start no program: this takes the place of the host
// process starter (the fuzz build leaves program_spawn.cpp out), so a
// command line that names a program runs nothing, and the program "ends"
// with a status made from its arguments (so that ERRORLEVEL varies).
#include "platform/program_start.h"

namespace zolt {

ProgramEnd start_and_wait(const ProgramStart& start) {
  ProgramEnd end;
  if (start.host_path.empty()) return end;
  end.status = static_cast<int>(start.argv.size() % 3);
  return end;
}

}  // namespace zolt
