// What comes back from the helper (see dos/zoltrun.asm): the result file,
// and the text screen a program left.
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/dos_runner/dos_runner.h"

namespace zolt {

namespace {

std::vector<std::string> result_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

bool number_of(const std::string& text, int& value) {
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  value = std::atoi(text.c_str());
  return true;
}

bool drive_letter(char c) { return c >= 'A' && c <= 'Z'; }

}  // namespace

std::optional<DosResult> parse_dos_result(const std::string& bytes) {
  const std::vector<std::string> lines = result_lines(bytes);
  if (lines.size() < 5) return std::nullopt;
  DosResult r;
  int number = 0;
  if (!number_of(lines[0], number)) return std::nullopt;
  r.number = static_cast<unsigned>(number);
  const std::string& status = lines[1];
  if (!status.empty() && drive_letter(status[0])) {
    if (status.size() < 3 || status[1] != ' ' || !number_of(status.substr(2), r.step_error)) return std::nullopt;
    r.failed_step = status[0];
  } else if (!number_of(status, r.code) || r.code > 255) {
    return std::nullopt;
  }
  if (!number_of(lines[2], r.how) || (lines[3] != "0" && lines[3] != "1")) return std::nullopt;
  r.screen = lines[3] == "1";
  if (lines[4].size() != 1 || !drive_letter(lines[4][0])) return std::nullopt;
  r.drive = lines[4][0];
  for (std::size_t i = 5; i < lines.size(); ++i) {
    const std::string& f = lines[i];
    // "X:\FOLDER"; "X:?" when the helper could not tell.
    if (f.size() >= 3 && drive_letter(f[0]) && f[1] == ':' && f[2] == '\\') r.folders.push_back({f[0], f.substr(2)});
  }
  return r;
}

std::string screen_text(const std::string& screen_file) {
  if (screen_file.size() < 2) return "";
  const std::size_t columns = static_cast<unsigned char>(screen_file[0]);
  const std::size_t rows = static_cast<unsigned char>(screen_file[1]);
  if (columns == 0 || rows == 0 || screen_file.size() < 2 + columns * rows * 2) return "";
  std::vector<std::string> lines;
  for (std::size_t row = 0; row < rows; ++row) {
    std::string line;
    for (std::size_t column = 0; column < columns; ++column) {
      const char c = screen_file[2 + (row * columns + column) * 2];
      line.push_back(c == '\0' ? ' ' : c);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  std::size_t first = 0;
  while (first < lines.size() && lines[first].empty()) ++first;
  std::size_t last = lines.size();
  while (last > first && lines[last - 1].empty()) --last;
  std::string text;
  for (std::size_t i = first; i < last; ++i) text += lines[i] + "\r\n";
  return text;
}

}  // namespace zolt
