// The read-only viewer of an application's two start-up files.
#pragma once

#include <array>
#include <string>

namespace zolt {

struct MenuState;
struct AppRecord;

// Shows AUTOEXEC.ext, then CONFIG.ext, full screen: the arrows and ROLL UP /
// ROLL DOWN scroll (three lines with SHIFT), HOME CLR jumps to the top (with
// SHIFT to the end), HELP explains the keys, RETURN goes on to the next file,
// ESC leaves. Leaves the screen cleared; the caller redraws the menu.
void view_startup_files(MenuState& state, const AppRecord& record);

namespace viewer {

inline constexpr int FIRST_LINE = -1;     // the file's path (or that it is missing)
inline constexpr int LAST_LINE = 1000;
inline constexpr int TOP_MAX = 977;       // the top index that shows line 999 on row 24
inline constexpr std::size_t LINE_WIDTH = 80;

// The lines -1 to 1000 of one file.
struct LineStore {
  std::array<std::string, LAST_LINE - FIRST_LINE + 1> lines;
  int last_top = -1;   // the top index that puts the last stored line on row 24

  const std::string& at(int index) const { return lines[static_cast<std::size_t>(index - FIRST_LINE)]; }
  std::string& at(int index) { return lines[static_cast<std::size_t>(index - FIRST_LINE)]; }
};

// Loads a file (a DOS path) into the store: line -1 its path, line 0 the
// dashed line, lines 1 to 1000 its text with trailing blanks removed and
// lines longer than 80 bytes split. Reading stops once the store is full.
void load_file(MenuState& state, const std::string& path, LineStore& store);

// Row 1: the file name in a 12-character field and the top line number.
std::string status_line(const std::string& file_name, int top);

}  // namespace viewer

}  // namespace zolt
