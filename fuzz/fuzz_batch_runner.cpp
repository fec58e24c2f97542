// Fuzz target: batch files: line ends, labels, echo, %-expansion of
// parameters and variables, GOTO, SHIFT, CALL of other batch files, IF, and
// every line as the interpreter takes it apart. Drive C is write-protected,
// so the batch files that can run are the fuzzed one (kept beside the
// drives, where no DOS path reaches it) and the fixed ones of the drive. No
// program starts. Whatever the batch, nothing outside the drive changes,
// the working directory stays on the drive, and the batch ends.
//
// Input: the batch file, then NUL-separated parameters (%1-%9 and beyond).
// Inputs in which a label comes before a GOTO (or before a %-expansion,
// which could spell GOTO) are left out: a GOTO back to it loops for ever on
// DOS too.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "drive_fixture.h"
#include "tools/interpreter/command_interpreter.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

struct World {
  World() : drives(true) {
    null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) std::abort();
    batch = drives.root() + "/FUZZ.BAT";
  }
  fuzz::DriveFixture drives;
  int null_fd = -1;
  std::string batch;
};

World& world() {
  static World w;
  return w;
}

// Whether a line that starts with ":" comes before the last GOTO or "%".
bool may_loop(std::string_view input) {
  std::string upper(input);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::size_t last_goto = upper.rfind("GOTO");
  const std::size_t last_percent = upper.rfind('%');
  std::size_t last = 0;
  if (last_goto != std::string::npos) last = last_goto;
  if (last_percent != std::string::npos) last = std::max(last, last_percent);
  if (last == 0) return false;
  bool line_start = true;
  for (std::size_t i = 0; i < last; ++i) {
    const char c = upper[i];
    if (c == '\r' || c == '\n') {
      line_start = true;
      continue;
    }
    if (line_start && (c == ' ' || c == '\t')) continue;
    if (line_start && c == ':') return true;
    line_start = false;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 4096));
  if (may_loop(input)) return 0;
  World& w = world();
  Dos& dos = w.drives.reset(false);   // the drive takes no writes

  const std::size_t nul = input.find('\0');
  {
    std::ofstream out(w.batch, std::ios::binary | std::ios::trunc);
    out << input.substr(0, nul);
  }
  std::vector<std::string> params;
  for (std::size_t pos = nul; pos != std::string_view::npos && params.size() < 12;) {
    const std::size_t next = input.find('\0', pos + 1);
    params.emplace_back(input.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1));
    pos = next;
  }

  CommandInterpreter interpreter(dos, SpawnIo{w.null_fd, w.null_fd, w.null_fd});
  const int status = interpreter.run_batch(w.batch, "FUZZ", params);
  check(status >= -1);
  check(interpreter.errorlevel() >= 0 && interpreter.errorlevel() <= 255);
  check(w.drives.inside_drive());
  check(w.drives.contained());
  return 0;
}
