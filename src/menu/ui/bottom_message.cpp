#include "menu/ui/bottom_message.h"

#include <array>
#include <string_view>

#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// The path as it fits into width bytes: whole, or "..." and its tail.
std::string fitted_path(const std::string& path, std::size_t width) {
  if (path.size() <= width) return path;
  std::size_t start = path.size() - (width - 3);
  while (start < path.size() && sjis::is_trail_at(path, start)) ++start;
  return "..." + path.substr(start);
}

const std::string HIT_ANY_KEY = " Hit Any Key.";

}  // namespace

std::string message_with_path(const std::string& head, const std::string& path) {
  const std::size_t room = TEXT_COLS > head.size() + HIT_ANY_KEY.size() ? TEXT_COLS - head.size() - HIT_ANY_KEY.size() : 4;
  return head + fitted_path(path, room) + HIT_ANY_KEY;
}

void show_bottom_message(MenuState& state, const std::string& message, bool beep, bool flush) {
  Screen& screen = state.host.screen;
  std::array<TextCell, TEXT_COLS> saved{};
  for (int c = 1; c <= TEXT_COLS; ++c) saved[static_cast<std::size_t>(c - 1)] = screen.cell(TEXT_ROWS, c);
  const int row = screen.cursor_row();
  const int col = screen.cursor_col();
  const int colour = screen.text_colour();

  if (beep) error_beep(state);
  put_text(screen, TEXT_ROWS, 1, 7, sjis::pad(sjis::cut(message, TEXT_COLS), TEXT_COLS));
  if (flush) flush_keys(state);
  wait_key(state);

  for (int c = 1; c <= TEXT_COLS; ++c) {
    const TextCell& cell = saved[static_cast<std::size_t>(c - 1)];
    screen.set_text_colour(cell.colour);
    screen.locate(TEXT_ROWS, c);
    if (cell.part == CellPart::lead && c < TEXT_COLS) {
      const char pair[2] = {static_cast<char>(cell.byte), static_cast<char>(saved[static_cast<std::size_t>(c)].byte)};
      screen.print(std::string_view(pair, 2));
      ++c;
    } else if (cell.part == CellPart::single) {
      const char one = static_cast<char>(cell.byte);
      screen.print(std::string_view(&one, 1));
    } else {
      screen.print(" ");
    }
  }
  screen.set_text_colour(colour);
  screen.locate(row, col);
}

}  // namespace zolt
