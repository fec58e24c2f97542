// The start-up-file viewer.
//
// Choices made here:
// - A stored line is cut after 80 bytes; when the 80th byte would be the
//   first half of a double-byte character, the piece ends before it (79
//   bytes) and the character begins the next piece, so no character is ever
//   split.
// - The file is read in blocks and reading stops once line 1000 is stored,
//   so a huge file costs no more than its first 1000 lines. A single line is
//   collected only up to the bytes that the store can still take (the rest
//   of it could not be shown).
// - A path that exists but cannot be read (a folder) shows as an empty file.
// - The screen is cleared on graphic page 0, the page drawn on and shown;
//   page 1 keeps the menu's clean background.
#include "menu/screens/info/startup_file_viewer.h"

#include <cstdio>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "menu/model/startup_files.h"
#include "menu/ui/keys.h"
#include "menu/ui/shift_state.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace viewer {

namespace {

constexpr std::size_t READ_BLOCK = 4096;
constexpr char END_OF_FILE = '\x1A';

// Stores one line of the file from index i on; returns the next free index.
int store_line(LineStore& store, const std::string& raw, int i) {
  std::string text = sjis::trim_end(raw);
  if (text.size() <= LINE_WIDTH) {
    store.at(i) = std::move(text);
    return i + 1;
  }
  std::size_t pos = 0;
  while (pos < text.size() && i <= LAST_LINE) {
    std::string piece = sjis::cut(std::string_view(text).substr(pos), LINE_WIDTH);
    if (piece.empty()) piece = text.substr(pos, 1);   // cannot happen with a width of 80; never loop
    pos += piece.size();
    store.at(i++) = std::move(piece);
  }
  return i;
}

}  // namespace

void load_file(MenuState& state, const std::string& path, LineStore& store) {
  for (int i = 1; i <= LAST_LINE; ++i) store.at(i).clear();
  store.at(0) = std::string(LINE_WIDTH, '-');
  if (!file_exists(state.host.dos, path, EXISTS_ANY)) {
    store.at(FIRST_LINE) = path + "が見つかりません。";
    store.last_top = -1;
    return;
  }
  store.at(FIRST_LINE) = path;

  int i = 1;
  std::string line;
  bool in_line = false;       // bytes of a line (or its end) seen
  std::uint32_t offset = 0;
  bool at_end = false;
  while (!at_end && i <= LAST_LINE) {
    std::string block;
    if (state.host.dos.read_record(path, offset, READ_BLOCK, block) != 0 || block.empty()) break;
    offset += static_cast<std::uint32_t>(block.size());
    for (std::size_t k = 0; k < block.size() && i <= LAST_LINE; ++k) {
      const char c = block[k];
      if (c == END_OF_FILE) {
        at_end = true;
        break;
      }
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        i = store_line(store, line, i);
        line.clear();
        in_line = false;
        continue;
      }
      in_line = true;
      // Beyond what the store can still take nothing of the line can show
      // (one byte more keeps a CR of a CR LF apart from the text).
      if (line.size() <= static_cast<std::size_t>(LAST_LINE - i + 1) * LINE_WIDTH) line += c;
    }
  }
  if (in_line && i <= LAST_LINE) {
    // The last line without an end; a CR that ends the text belongs to the end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    i = store_line(store, line, i);
  }
  store.last_top = i - 23;
}

std::string status_line(const std::string& file_name, int top) {
  char number[16];
  std::snprintf(number, sizeof number, "%5d", top < 0 ? 0 : top);
  return "[FileName:" + sjis::pad(file_name, 12) + "] [" + number + "行目]" +
         " [ﾘﾀｰﾝ:次へ進む / ESC:ｷｬﾝｾﾙ終了 / HELP:説明]";
}

}  // namespace viewer

namespace {

using viewer::LineStore;

void fill_back(MenuState& state) { state.host.screen.fill_rectangle(0, 17, 639, 399, state.colours.colour_viewer_back); }

void show_page(MenuState& state, const std::string& file_name, const LineStore& store, int top) {
  Screen& screen = state.host.screen;
  screen.locate(1, 1);
  screen.print(viewer::status_line(file_name, top));
  for (int row = 2; row <= 24; ++row) {
    screen.locate(row, 1);
    screen.print(sjis::pad(store.at(top + row - 2), viewer::LINE_WIDTH));
  }
}

void show_viewer_help(MenuState& state) {
  Screen& screen = state.host.screen;
  draw_window(state, 20, 8, 60, 15, WINDOW_FILL);
  key_click(state);
  struct Line { int row, col, colour; const char* text; };
  // The title colour of this window is fixed; it does not follow the
  // colour scheme.
  static const Line lines[] = {
      {8, 20, 2, "☆専用ビューアヘルプ画面"},
      {10, 22, 7, "・スクロール　　：↑↓"},
      {11, 22, 7, "・高速スクロール：SHIFT + ↑↓"},
      {13, 22, 7, "・先頭ジャンプ　：HOME CLR"},
      {14, 22, 7, "・終末ジャンプ　：SHIFT + HOME CLR"},
  };
  for (const Line& line : lines) {
    put_text(screen, line.row, line.col, line.colour, line.text);
  }
  screen.set_text_colour(7);
  flush_keys(state);
  wait_key(state);
  clear_area(state, 20, 8, 60, 15);
  fill_back(state);
}

}  // namespace

void view_startup_files(MenuState& state, const AppRecord& record) {
  Screen& screen = state.host.screen;
  clear_shown_page(state);
  fill_back(state);
  screen.set_text_colour(7);

  const std::string extension = field_text(record.extension, sizeof record.extension);
  struct File { int kind; std::string name; };
  const File files[] = {{STARTUP_AUTOEXEC, "AUTOEXEC." + extension}, {STARTUP_CONFIG, "CONFIG." + extension}};
  LineStore store;
  bool leave = false;
  for (const File& file : files) {
    if (leave) break;
    viewer::load_file(state, startup_file_path(state, record, file.kind), store);
    key_click(state);
    int top = -1;
    screen.locate(1, 1);
    screen.print(std::string(79, ' '));
    for (;;) {
      show_page(state, file.name, store, top);
      const std::string key = wait_key(state);
      const int step = shift_held(state) == 1 ? 3 : 1;
      const bool shifted = step == 3;
      flush_keys(state);
      if (key == KEY_HOME_CLR) {
        top = shifted ? store.last_top : -1;
      } else if (key == KEY_HELP) {
        show_viewer_help(state);
      } else if (key == KEY_UP || key == KEY_ROLL_DOWN) {
        if (top > -1) top -= step;
      } else if (key == KEY_DOWN || key == KEY_ROLL_UP) {
        if (top < viewer::TOP_MAX) top += step;
      }
      if (top < -1) top = -1;
      if (top > viewer::TOP_MAX) top = viewer::TOP_MAX;
      if (key == KEY_RETURN) break;
      if (key == KEY_ESC) {
        leave = true;
        break;
      }
    }
  }
  clear_shown_page(state);
}

}  // namespace zolt
