// The bytes of ZOLT_SYS.CFG and ZOLT_APL.CFG as the tests write them by
// hand, independent of the program's own encoding.
#pragma once

#include <string>
#include <vector>

#include "menu/model/settings_format.h"
#include "platform/sjis.h"

namespace zolt::test {

// Line `name` (value i) of a settings file, 0-based into a vector of lines.
inline std::size_t line_index(std::string_view name, int i = 0) {
  return static_cast<std::size_t>(settings_line(name, i) - 1);
}

// 37 lines of a settings file as a test writes it (values as they stand).
inline std::vector<std::string> default_lines() {
  std::vector<std::string> lines(37);
  lines[line_index("saverMinutes")] = " 3 ";
  lines[line_index("definedDevices")] = " 0 ";
  lines[line_index("selectionColour")] = " 8 ";
  lines[line_index("monochrome")] = " 0 ";
  return lines;
}

inline std::string join_crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

inline std::string record_bytes(int kind, const std::string& name, const std::string& category,
                                const std::string& directory, const std::string& extension, char shortcut,
                                unsigned devices) {
  std::string r;
  r.push_back(static_cast<char>(kind & 0xFF));
  r.push_back(static_cast<char>((kind >> 8) & 0xFF));
  r += sjis::pad(name, 32) + sjis::pad(category, 26) + sjis::pad(directory, 30) + sjis::pad(extension, 3);
  r.push_back(shortcut);
  r.push_back(static_cast<char>(devices & 0xFF));
  r.push_back(static_cast<char>((devices >> 8) & 0xFF));
  return r;
}

inline const std::string BLANK_RECORD = std::string(2, '\0') + std::string(92, ' ') + std::string(2, '\0');

inline std::string blank_table() {
  std::string t;
  for (int i = 0; i < 100; ++i) t += BLANK_RECORD;
  return t;
}

}  // namespace zolt::test
