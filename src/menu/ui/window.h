// Framed dialog windows and text blanking.
#pragma once

namespace zolt {

struct MenuState;

// A white-framed, filled box with a drop shadow around the content rectangle
// (columns left-right, rows top-bottom); blanks the text of the rectangle and
// of a one-cell border around it.
void draw_window(MenuState& state, int left, int top, int right, int bottom, int fill);
// Blanks the text rectangle in the current text colour.
void clear_area(MenuState& state, int left, int top, int right, int bottom);
// Blanks row 25 and draws the separator line above it.
void reset_bottom_line(MenuState& state);

}  // namespace zolt
