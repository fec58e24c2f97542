// Fuzz target: batch files: line ends, labels, echo, %-expansion of
// parameters and variables, GOTO, SHIFT, CALL of other batch files, IF,
// redirections, and every line as the interpreter takes it apart, on a
// drive C that takes writes (laid out afresh for every input). The batch
// files that can run are the fuzzed one (kept beside the drives, where no
// DOS path reaches it), the fixed ones of the drive and whatever the batch
// writes. No program starts. A batch that loops for ever (a GOTO back to
// its label, a batch that writes and starts itself) is ended by the fuzz
// build's budget of lines (FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION).
//
// Input: the batch file, then NUL-separated parameters (%1-%9 and beyond);
// up to 16 KB.
//
// Whatever the batch, nothing outside the drive changes, the working
// directory stays on the drive, and the batch ends. And, whatever state the
// batch left (a current drive or folder, ECHO OFF, variables), output
// written through a redirection reads back as written: a fresh interpreter
// echoes the first parameter into a file (ECHO %1> FILE in a batch of its
// own), which then holds that text and CR LF; TYPE of the batch's own text
// into a file gives that text up to its end-of-file mark.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "drive_fixture.h"
#include "platform/dos_text.h"
#include "tools/interpreter/command_interpreter.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

struct World {
  World() : drives(false) {
    console = drives.root() + "/console.txt";
    batch = drives.root() + "/FUZZ.BAT";
  }
  fuzz::DriveFixture drives;
  std::string console;
  std::string batch;
};

World& world() {
  static World w;
  return w;
}

void write_host(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_host(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Whether ECHO prints this text as it is: not empty, not ON or OFF.
bool echoed_as_it_is(const std::string& text) {
  std::string word = trim_blanks_and_tabs(text);
  for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return !word.empty() && word != "ON" && word != "OFF";
}

}  // namespace

extern "C" const std::size_t zolt_fuzz_max_len = 16384;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  World& w = world();
  Dos& dos = w.drives.reset(true);   // the batch may write anything on C

  const std::size_t nul = input.find('\0');
  const std::string_view text = input.substr(0, nul);
  write_host(w.batch, text);
  std::vector<std::string> params;
  for (std::size_t pos = nul; pos != std::string_view::npos && params.size() < 12;) {
    const std::size_t next = input.find('\0', pos + 1);
    params.emplace_back(input.substr(pos + 1, next == std::string_view::npos ? std::string_view::npos : next - pos - 1));
    pos = next;
  }

  const int console = ::open(w.console.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  check(console >= 0);
  {
    CommandInterpreter interpreter(dos, SpawnIo{console, console, console});
    const int status = interpreter.run_batch(w.batch, "FUZZ", params);
    check(status >= -1);
    check(interpreter.errorlevel() >= 0 && interpreter.errorlevel() <= 255);
  }
  check(w.drives.inside_drive());
  check(w.drives.contained());

  // Output through redirections reads back as it was written.
  const std::string out = w.drives.drive_c() + "/FUZZ_OUT";
  std::error_code ec;
  std::filesystem::remove_all(out, ec);
  std::filesystem::create_directories(out, ec);
  check(!ec);
  write_host(out + "/E.BAT", "@ECHO %1> C:\\FUZZ_OUT\\E.TXT\r\n");
  write_host(out + "/T.TXT", text);
  CommandInterpreter after(dos, SpawnIo{console, console, console});
  const std::string echoed = params.empty() ? std::string() : params[0];
  if (echoed_as_it_is(echoed)) {
    after.run_batch(out + "/E.BAT", "E", {echoed});
    check(read_host(out + "/E.TXT") == echoed + "\r\n");
  }
  after.run_line("TYPE C:\\FUZZ_OUT\\T.TXT > C:\\FUZZ_OUT\\T2.TXT");
  check(read_host(out + "/T2.TXT") == std::string(text.substr(0, text.find('\x1a'))));
  ::close(console);
  return 0;
}
