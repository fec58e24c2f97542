// Deleting a file that a screen removes, with a message when it stays.
//
// The screens that delete files (start-up files, device definition files)
// have no failure message of their own; a file that cannot be deleted is
// named on row 25 so that the user knows it is still there, and the screen
// goes on as if it had been deleted.
#include "menu/settings/deletion_failure.h"

#include <array>

#include "menu/core/menu_state.h"
#include "menu/core/probing.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// The path as it fits into width bytes: whole, or "..." and its tail.
std::string fitted(const std::string& path, std::size_t width) {
  if (path.size() <= width) return path;
  std::size_t start = path.size() - (width - 3);
  while (start < path.size() && sjis::is_trail_at(path, start)) ++start;
  return "..." + path.substr(start);
}

void show_undeletable(MenuState& state, const std::string& path) {
  Screen& screen = state.host.screen;
  std::array<TextCell, TEXT_COLS> saved{};
  for (int c = 1; c <= TEXT_COLS; ++c) saved[static_cast<std::size_t>(c - 1)] = screen.cell(TEXT_ROWS, c);
  const int row = screen.cursor_row();
  const int col = screen.cursor_col();
  const int colour = screen.text_colour();

  const std::string head = "削除できません: ";
  const std::string tail = " Hit Any Key.";
  const std::string message = sjis::pad(head + fitted(path, TEXT_COLS - head.size() - tail.size()) + tail, TEXT_COLS);
  error_beep(state);
  put_text(screen, TEXT_ROWS, 1, 7, message);
  flush_keys(state);
  wait_key(state);

  for (int c = 1; c <= TEXT_COLS; ++c) {
    const TextCell& cell = saved[static_cast<std::size_t>(c - 1)];
    if (cell.part == CellPart::trail) continue;
    screen.set_text_colour(cell.colour);
    screen.locate(TEXT_ROWS, c);
    if (cell.part == CellPart::lead && c < TEXT_COLS) {
      const char pair[2] = {static_cast<char>(cell.byte), static_cast<char>(saved[static_cast<std::size_t>(c)].byte)};
      screen.print(std::string_view(pair, 2));
    } else {
      const char one = cell.part == CellPart::single ? static_cast<char>(cell.byte) : ' ';
      screen.print(std::string_view(&one, 1));
    }
  }
  screen.set_text_colour(colour);
  screen.locate(row, col);
}

}  // namespace

int delete_if_present(MenuState& state, const std::string& path) {
  Dos& dos = state.host.dos;
  if (!file_exists(dos, path, EXISTS_ANY)) return 0;
  if (dos.delete_file(path) == dos_error::none) return 0;
  show_undeletable(state, path);
  return 1;
}

}  // namespace zolt
