// Framed dialog windows and text blanking.
#pragma once

#include <string>

namespace zolt {

class Screen;
struct MenuState;

// A white-framed, filled box with a drop shadow around the content rectangle
// (columns left-right, rows top-bottom); blanks the text of the rectangle and
// of a one-cell border around it.
void draw_window(MenuState& state, int left, int top, int right, int bottom, int fill);
// Blanks the text rectangle in the current text colour.
void clear_area(MenuState& state, int left, int top, int right, int bottom);
// Blanks row 25 and draws the separator line above it.
void reset_bottom_line(MenuState& state);
// Clears graphic page 0 and the text screen, with page 0 drawn on and shown.
void clear_shown_page(MenuState& state);
// Clears graphic page 0, then page 1, with page 0 shown, and the text screen.
void clear_graphic_pages(MenuState& state);
// Prints text at row, column in the text colour, which stays set.
void put_text(Screen& screen, int row, int column, int colour, const std::string& text);

}  // namespace zolt
