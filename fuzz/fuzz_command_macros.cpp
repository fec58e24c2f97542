// Fuzz target: the macros of the external commands ($$D, $$E1, $$E2, $$E,
// $$F, $$A, $$C) over any command, settings and entry. Expansion ends for
// every input; text the settings bring in is never expanded again, so a
// command without a macro stays as it is (trimmed) and no replacement adds
// more than the longest setting or path; and no double-byte character is
// split at the cut of a long tail.
//
// Input: the entry's launch kind and a number byte (entry 1-100 or out of
// range), then NUL-separated fields: command, work editor, config editor,
// filer, the entry's folder, its extension.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/screens/launch/launch.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/sjis.h"

namespace {

using namespace zolt;

struct World {
  World() : front(clock), state((init(), *host)) {}
  void init() {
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
  // One state for every input: each input sets all that the expansion
  // reads (the settings and the entry it names).
  MenuState state;
};

World& world() {
  static World w;
  return w;
}

void check(bool ok) {
  if (!ok) std::abort();
}

// No lead byte without its second byte at the end.
bool whole_characters(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t length = sjis::char_length(s, i);
    if (length == 1 && sjis::is_lead(static_cast<unsigned char>(s[i]))) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  World& w = world();
  MenuState& state = w.state;
  const int kind = data[0] % 8;
  const int n = data[1] % 104;   // 100-103: no such entry
  std::vector<std::string> fields;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
  for (std::size_t pos = 0; fields.size() < 6;) {
    const std::size_t next = rest.find('\0', pos);
    fields.emplace_back(rest.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
    if (next == std::string_view::npos) break;
    pos = next + 1;
  }
  fields.resize(6);
  // A command as long as a settings line can sensibly be; the expansion
  // searches the whole command again after each macro.
  if (fields[0].size() > 256) fields[0].resize(256);
  const std::string& command = fields[0];
  state.settings.workEditor = fields[1];
  state.settings.configEditor = fields[2];
  state.settings.filer = fields[3];
  if (n >= 1 && n <= APP_COUNT) {
    AppRecord& record = state.table[n];
    record.launch_kind = static_cast<std::int16_t>(kind);
    set_field(record.directory, sizeof record.directory, fields[4]);
    set_field(record.extension, sizeof record.extension, fields[5]);
  }

  const std::string expanded = expand_command_macros(state, command, n);
  bool whole = true;
  for (const std::string& f : fields) whole = whole && whole_characters(f);
  if (whole) check(whole_characters(expanded));
  if (sjis::upper_ascii(command).find("$$") == std::string::npos) {
    check(expanded == trim(command));
  }
  std::size_t longest = 0;
  for (std::size_t i = 1; i < 6; ++i) longest = std::max(longest, fields[i].size());
  // Every replacement removes a macro of three bytes or more and inserts at
  // most a setting or a start-up file path (folder, "\AUTOEXEC.", extension).
  check(expanded.size() <= command.size() / 3 * (longest + 40) + command.size());
  return 0;
}
