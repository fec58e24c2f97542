// Fuzz target: drive map files. A file is taken whole or refused with a
// one-line message that names the file and, for a bad line, a line the file
// has; a map taken has each letter once and absolute folders, and handed on
// in ZOLT_DRIVES (as the launcher hands it to its programs) reads back as
// the same map.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console_text.h"
#include "platform/drives.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr const char* FILE_NAME = "/home/me/.config/zolt/drives";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto map = DriveMap::parse_file(text, FILE_NAME, "/home/me", error);
  if (!map) {
    check(error.rfind(std::string(FILE_NAME) + ":", 0) == 0);
    check(visible_utf8(error).find('\n') == std::string::npos);
    const std::string rest = error.substr(std::string(FILE_NAME).size() + 1);
    if (!rest.empty() && rest[0] != ' ') {
      // FILE:N: with N a line of the file.
      const long line = std::strtol(rest.c_str(), nullptr, 10);
      const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
      check(line >= 1 && line <= lines);
    }
    return 0;
  }
  bool seen[26] = {};
  for (const DriveEntry& e : map->entries()) {
    check(e.number >= 0 && e.number < 26 && !seen[e.number]);
    seen[e.number] = true;
    check(!e.host_folder.empty() && e.host_folder[0] == '/');
    check(e.host_folder.find(';') == std::string::npos && e.host_folder.find('\0') == std::string::npos);
  }
  const std::string handed_on = map->to_string();
  std::string again_error;
  const auto again = DriveMap::parse(handed_on, "/elsewhere", again_error);
  check(again && again->to_string() == handed_on);
  check(again->entries().size() == map->entries().size());
  for (std::size_t i = 0; i < map->entries().size(); ++i) {
    check(again->entries()[i].host_folder == map->entries()[i].host_folder);
    check(again->entries()[i].kind == map->entries()[i].kind);
    check(again->entries()[i].device_code == map->entries()[i].device_code);
  }
  return 0;
}
