// Fuzz target: the command interpreter's lines as they are typed or given
// with /C: redirection, pipes, quotes, IF, the built-in commands and program
// search, on a writable drive C. No program starts (the fuzz build has no
// process starter). Whatever the lines, nothing outside the drive is read
// into or changed, the working directory stays on the drive, and the
// interpreter returns.
//
// Input: up to eight lines (LF), run one after the other. Inputs that name a
// .BAT file are left out: a line can write a batch file that starts itself,
// which runs for ever on DOS too.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "drive_fixture.h"
#include "tools/interpreter/command_interpreter.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

struct World {
  World() : drives(false) {
    null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) std::abort();
  }
  fuzz::DriveFixture drives;
  int null_fd = -1;
};

World& world() {
  static World w;
  return w;
}

bool names_a_batch_file(std::string_view input) {
  std::string upper(input);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find(".BAT") != std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 2048));
  if (names_a_batch_file(input)) return 0;
  World& w = world();
  // Only a redirection writes to the drive.
  Dos& dos = w.drives.reset(input.find('>') != std::string_view::npos);
  CommandInterpreter interpreter(dos, SpawnIo{w.null_fd, w.null_fd, w.null_fd});
  std::size_t pos = 0;
  for (int n = 0; n < 8 && pos <= input.size() && !interpreter.exit_requested(); ++n) {
    std::size_t end = input.find('\n', pos);
    if (end == std::string_view::npos) end = input.size();
    interpreter.run_line(std::string(input.substr(pos, end - pos)));
    pos = end + 1;
    check(w.drives.inside_drive());
  }
  check(interpreter.errorlevel() >= 0 && interpreter.errorlevel() <= 255);
  check(w.drives.contained());
  return 0;
}
