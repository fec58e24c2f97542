// Framed dialog windows, text blanking and the bottom screen line.
#include "menu/ui/window.h"

#include <algorithm>
#include <string>

#include "menu/model/menu_state.h"

namespace zolt {

void draw_window(MenuState& state, int left, int top, int right, int bottom, int fill) {
  Screen& s = state.host.screen;
  // The drop shadow: one black pixel along the right and the bottom side.
  s.line(8 * right + 6, 16 * top - 23, 8 * right + 6, 16 * bottom + 10, 0);
  s.line(8 * left - 12, 16 * bottom + 10, 8 * right + 6, 16 * bottom + 10, 0);
  // The white frame and the filled inside.
  s.rectangle(8 * left - 15, 16 * top - 26, 8 * right + 5, 16 * bottom + 9, 7);
  s.fill_rectangle(8 * left - 14, 16 * top - 25, 8 * right + 4, 16 * bottom + 8, fill);
  clear_area(state, left - 1, top - 1, right + 1, bottom + 1);
}

void clear_area(MenuState& state, int left, int top, int right, int bottom) {
  // Cells outside the 25 x 80 plane are clipped, like the graphic plane's
  // drawing: a rectangle never wraps into the next row.
  left = std::max(left, 1);
  right = std::min(right, TEXT_COLS);
  top = std::max(top, 1);
  bottom = std::min(bottom, TEXT_ROWS);
  if (left > right) return;
  Screen& s = state.host.screen;
  const std::string blanks(static_cast<std::size_t>(right - left + 1), ' ');
  for (int row = top; row <= bottom; ++row) {
    s.locate(row, left);
    s.print(blanks);
  }
}

void reset_bottom_line(MenuState& state) {
  Screen& s = state.host.screen;
  s.fill_rectangle(0, 383, 639, 399, 0);
  s.line(0, 383, 639, 383, 7);
  s.set_text_colour(7);
  s.locate(25, 1);
  s.print(std::string(TEXT_COLS, ' '));
  s.locate(1, 1);
}

void put_text(Screen& screen, int row, int column, int colour, const std::string& text) {
  screen.set_text_colour(colour);
  screen.locate(row, column);
  screen.print(text);
}

void clear_shown_page(MenuState& state) {
  Screen& screen = state.host.screen;
  screen.set_active_page(0);
  screen.set_shown_page(0);
  screen.clear_page();
  screen.clear_text();
}

void clear_graphic_pages(MenuState& state) {
  clear_shown_page(state);
  Screen& screen = state.host.screen;
  screen.set_active_page(1);
  screen.clear_page();
  screen.clear_text();
}

}  // namespace zolt
