// The main menu screen.
#include "menu/program/main_screen.h"

#include <array>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/ui/width_conversion.h"
#include "menu/ui/window.h"

namespace zolt {

namespace {

// Columns of the six cell boxes of a list row: row digit, name, category,
// extension, launch tag, shortcut letter.
struct ColumnRange { int first, last; };
constexpr std::array<ColumnRange, 6> ROW_BOXES = {{{4, 5}, {9, 40}, {42, 67}, {69, 71}, {73, 75}, {77, 77}}};

constexpr int PALETTE_GREY = 13;
constexpr int TITLE_BOX_COLOUR = 10;
constexpr int PAGE_BOX_COLOUR = 11;
constexpr int CLOCK_BOX_OFF = 14;
constexpr int CLOCK_BOX_ON = 12;
constexpr int ROW_BOX_COLOUR = 15;

void print_at(Screen& screen, int row, int col, const std::string& text) {
  screen.locate(row, col);
  screen.print(text);
}

// The tag of the list by launch kind (1 ZOL, 2 BAT, 3 blanks, 5 SYS). Any
// other kind of a ZOL launch (9, 13, ...) is read as the launch does: its
// class from the two low bits, the other system from bit 2.
std::string launch_tag(const AppRecord& record) {
  switch (record.launch_class()) {
    case LAUNCH_CLASS_ZOL: return (record.launch_kind & 4) != 0 ? "SYS" : "ZOL";
    case LAUNCH_CLASS_BATCH: return "BAT";
    default: return "   ";
  }
}

void draw_clock_box(MenuState& state) {
  draw_cell_box(state, 57, 4, 75, 4, state.timedLaunchArmed == 1 ? CLOCK_BOX_ON : CLOCK_BOX_OFF);
}

}  // namespace

void draw_cell_box(MenuState& state, int x1, int y1, int x2, int y2, int colour) {
  Screen& screen = state.host.screen;
  if (colour == -1) {
    screen.rectangle(0, 0, GRAPHIC_WIDTH - 1, GRAPHIC_HEIGHT - 1, 7);
    screen.fill_rectangle(1, 1, GRAPHIC_WIDTH - 2, GRAPHIC_HEIGHT - 2, state.colours.colour_screen_back);
    return;
  }
  const int l = 8 * (x1 - 1) - 2;
  const int t = 16 * (y1 - 1) - 1;
  const int r = 8 * x2;
  const int b = 16 * y2;
  screen.line(r + 2, t + 2, r + 2, b + 2, 0);
  screen.line(l + 2, b + 2, r + 2, b + 2, 0);
  screen.rectangle(l - 1, t - 1, r + 1, b + 1, 7);
  screen.fill_rectangle(l, t, r, b, colour);
}

void draw_row_boxes(MenuState& state, int y, int colour) {
  for (const ColumnRange& box : ROW_BOXES) draw_cell_box(state, box.first, y, box.last, y, colour);
}

void draw_menu_background(MenuState& state, int active_page, int shown_page) {
  Screen& screen = state.host.screen;
  screen.set_palette(PALETTE_GREY, 9, 9, 9);
  screen.set_active_page(active_page);
  screen.set_shown_page(shown_page);
  draw_cell_box(state, 0, 0, 0, 0, -1);
  draw_cell_box(state, 15, 2, 65, 2, TITLE_BOX_COLOUR);
  draw_cell_box(state, 5, 4, 52, 4, PAGE_BOX_COLOUR);
  draw_clock_box(state);
  for (int r = 1; r <= 10; ++r) draw_row_boxes(state, list_text_row(r), ROW_BOX_COLOUR);
  screen.set_active_page(0);
  screen.set_shown_page(0);
}

void draw_menu_list(MenuState& state, int page) {
  Screen& screen = state.host.screen;
  screen.set_text_colour(7);
  draw_centred(state, 2, state.title_line);
  screen.set_text_colour(state.colours.colour_list);
  print_at(screen, 4, 5, "Ｐａｇｅ：１　２　３　４　５　６　７　８　９　０");
  const std::string blanks(74, ' ');
  for (int r = 1; r <= 10; ++r) {
    const int y = list_text_row(r);
    const int n = entry_number(page, r);
    print_at(screen, y, 4, full_width_digit(r));
    print_at(screen, y, 6, blanks);
    if (n < 1 || n > APP_COUNT) continue;
    const AppRecord& record = state.table[static_cast<std::size_t>(n)];
    if (record.launch_class() == LAUNCH_CLASS_EMPTY) continue;
    print_at(screen, y, 9, field_text(record.name, sizeof record.name));
    print_at(screen, y, 42, field_text(record.category, sizeof record.category));
    print_at(screen, y, 69, field_text(record.extension, sizeof record.extension));
    print_at(screen, y, 73, launch_tag(record));
    print_at(screen, y, 77, std::string(1, record.shortcut));
  }
  if (state.swapSource != 0 && page_of(state.swapSource) == page) {
    screen.set_text_colour(4);
    print_at(screen, list_text_row(row_of(state.swapSource)), 7, "*");
  }
  screen.set_text_colour(12);
  print_at(screen, 4, 4 * page + 11, full_width_digit(page));
  screen.set_text_colour(7);
}

void draw_clock(MenuState& state) {
  Screen& screen = state.host.screen;
  const DateTime now = state.host.clock.now();
  screen.set_text_colour(state.colours.colour_clock);
  print_at(screen, 4, 57, now.yyyymmdd() + " " + now.hhmmss());
  screen.set_text_colour(7);
}

void draw_centred(MenuState& state, int row, const std::string& text) {
  const int length = static_cast<int>(text.size());
  print_at(state.host.screen, row, 40 - length / 2, text);
}

void move_cursor_bar(MenuState& state, int new_row, int old_row) {
  if (old_row >= 1) draw_row_boxes(state, list_text_row(old_row), ROW_BOX_COLOUR);
  if (new_row >= 1) {
    // The setting is loaded modulo 16 and may keep a negative sign; -1 would
    // otherwise mean the whole-screen background to draw_cell_box.
    const int colour = ((state.settings.selectionColour % 16) + 16) % 16;
    draw_row_boxes(state, list_text_row(new_row), colour);
  }
}

void draw_timed_indicator(MenuState& state) {
  Screen& screen = state.host.screen;
  screen.set_active_page(1);
  screen.set_shown_page(0);
  draw_clock_box(state);
  screen.set_active_page(0);
  screen.set_shown_page(0);
  draw_clock_box(state);
}

void redraw_menu(MenuState& state, int page, int row) {
  Screen& screen = state.host.screen;
  screen.set_active_page(0);
  screen.set_shown_page(1);
  draw_menu_list(state, page);
  draw_clock(state);
  draw_menu_background(state, 0, 1);
  draw_timed_indicator(state);
  move_cursor_bar(state, row, 0);
}

void rebuild_after_command(MenuState& state, int page, int row) {
  clear_graphic_pages(state);
  setup_screen(state);
  draw_menu_background(state, 1, 0);
  draw_menu_background(state, 0, 1);
  draw_menu_list(state, page);
  draw_clock(state);
  move_cursor_bar(state, row, 0);
}


void setup_screen(MenuState& state) {
  // On the PC-98 this selects the 640x400 graphics mode twice (80x20 text,
  // then 16 of 4096 colours with 80x25 text); the screen model has that one
  // mode, so setting up means returning it to its start state.
  Screen& screen = state.host.screen;
  screen.reset_palette();
  screen.set_active_page(0);
  screen.set_shown_page(0);
  screen.locate(1, 1);
  screen.show_cursor(false);
  screen.set_text_colour(7);
  screen.clear_text();
}

void draw_menu_first(MenuState& state) {
  draw_menu_background(state, 1, 0);
  draw_menu_background(state, 0, 1);
  draw_menu_list(state, 1);
  draw_clock(state);
  move_cursor_bar(state, 1, 0);
}

}  // namespace zolt
