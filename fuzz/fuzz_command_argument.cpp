// Fuzz target: the menu program's command line, its words and the paths
// built from them.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "menu/core/data_files.h"
#include "menu/core/menu_state.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"

namespace {

using namespace zolt;

struct World {
  World() : front(clock) {
    std::string error;
    auto drives = DriveMap::parse("C=/nonexistent-zolt-fuzz", "/", error);
    if (!drives) std::abort();
    dos = std::make_unique<Dos>(std::move(*drives));
    host = std::make_unique<Host>(*dos, front, clock, processes);
  }
  ManualClock clock;
  HeadlessFrontEnd front;
  RecordingProcesses processes;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Host> host;
};

World& world() {
  static World w;
  return w;
}

void check(bool ok) {
  if (!ok) std::abort();
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World& w = world();
  MenuState state(*w.host);
  state.raw_command_line.assign(reinterpret_cast<const char*>(data), size);
  state.startupExtension = "TMP";

  check(command_argument(state, 0).empty());
  check(command_argument(state, 21).empty());
  for (int n = 1; n <= 20; ++n) {
    const std::string word = command_argument(state, n);
    check(word.find('\0') == std::string::npos);
    check(word.size() <= size + 1);
  }

  // The words are parsed once; a second state parses the same line alike.
  MenuState again(*w.host);
  again.raw_command_line = state.raw_command_line;
  for (int n = 1; n <= 20; ++n) check(command_argument(again, n) == command_argument(state, n));

  for (int kind = -2; kind <= 23; ++kind) {
    const std::string path = build_path(state, kind);
    if (kind < 0 || kind > 21) {
      check(path.empty());
      continue;
    }
    check(!path.empty());
  }
  check(ends_with(build_path(state, FILE_SETTINGS), "ZOLT_SYS.CFG"));
  check(ends_with(build_path(state, FILE_TABLE), "ZOLT_APL.CFG"));
  check(ends_with(build_path(state, FILE_HANDOVER_BATCH), ":\\ZOLT_BAT.BAT"));
  check(ends_with(build_path(state, 21), "ZOLT_DEV.C16"));
  return 0;
}
