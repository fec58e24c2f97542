// The main menu screen: coloured cell boxes on the two graphic pages, the
// text of one page of ten entries over them, the clock and the cursor bar.
//
// Page 1 only ever receives whole copies of the clean background, so page 0
// can be repainted after a dialog while page 1 is on display.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// Text row of list row r (1-10): 2r + 4.
inline constexpr int list_text_row(int r) { return 2 * r + 4; }

// A filled box behind text columns x1-x2 and rows y1-y2 with a white frame
// and a one-pixel black shadow; colour -1 draws the whole-screen background.
void draw_cell_box(MenuState& state, int x1, int y1, int x2, int y2, int colour);
// The six cell boxes of one list row (text row y).
void draw_row_boxes(MenuState& state, int y, int colour);
// The graphic layer, drawn on page active_page while page shown_page is
// shown; ends with page 0 drawn on and shown.
void draw_menu_background(MenuState& state, int active_page, int shown_page);
// The text layer: title, page indicator, the ten rows, the exchange mark.
void draw_menu_list(MenuState& state, int page);
// Date and time at row 4, column 57 (19 characters).
void draw_clock(MenuState& state);
// Text centred on the 80 columns of a row (widths in bytes).
void draw_centred(MenuState& state, int row, const std::string& text);
// Repaints the old row's boxes (0 = none) and highlights the new row.
void move_cursor_bar(MenuState& state, int new_row, int old_row);
// The clock box in colour 12 when the timed launch is on, 14 when off, on
// both pages.
void draw_timed_indicator(MenuState& state);
// The full repaint after a dialog has been closed.
void redraw_menu(MenuState& state, int page, int row);
// The whole screen built again after an outside command (which ran on the
// cleared screen): both pages' backgrounds, the list of page, the clock and
// the cursor bar on row. The menu program gives it to the screens as
// MenuState::rebuild_main_screen (see run_command_and_redraw).
void rebuild_after_command(MenuState& state, int page, int row);
// The screen as the program sets it up at start: default palette, page 0
// drawn on and shown, cursor at row 1, column 1 and hidden, text colour 7,
// text cleared.
void setup_screen(MenuState& state);
// The first drawing of the menu when the main key loop is entered.
void draw_menu_first(MenuState& state);

}  // namespace zolt
