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

// Nothing runs beside the fuzz target either.
RunningProgram start_in_background(const BackgroundStart&) {
  RunningProgram running;
  running.start_errno = 2;
  return running;
}
bool collect_end(RunningProgram&, int) { return true; }
void stop_program(RunningProgram&, int, bool) {}
void release_program(RunningProgram&) {}

}  // namespace zolt
