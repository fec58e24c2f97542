// Fuzz target: the menu program's command line, its words and the paths
// built from them.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "menu/model/command_line.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string raw(reinterpret_cast<const char*>(data), size);
  const CommandWords words = parse_command_line(raw);

  check(words.size() == MAX_COMMAND_WORDS + 1);
  check(command_word(words, 0).empty());
  check(command_word(words, 21).empty());
  for (int n = 1; n <= 20; ++n) {
    const std::string word = command_word(words, n);
    check(word.find('\0') == std::string::npos);
    check(word.size() <= size + 1);
  }
  // The same line parses alike.
  check(parse_command_line(raw) == words);

  const int drive_c = 2;
  for (int kind = -2; kind <= 23; ++kind) {
    const std::string path = data_file_path(words, drive_c, "TMP", kind);
    if (kind < 0 || kind > 21) {
      check(path.empty());
      continue;
    }
    check(!path.empty());
  }
  check(ends_with(data_file_path(words, drive_c, "TMP", FILE_SETTINGS), "ZOLT_SYS.CFG"));
  check(ends_with(data_file_path(words, drive_c, "TMP", FILE_TABLE), "ZOLT_APL.CFG"));
  check(ends_with(data_file_path(words, drive_c, "TMP", FILE_HANDOVER_BATCH), ":\\ZOLT_BAT.BAT"));
  check(ends_with(data_file_path(words, drive_c, "TMP", 21), "ZOLT_DEV.C16"));
  return 0;
}
