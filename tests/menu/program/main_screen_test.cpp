// The main menu screen: the cell boxes' pixels, both graphic pages, the text
// layer of a page, the cursor bar, the timed-launch indicator, the repaint
// after a dialog and after an outside command.
#include <vector>

#include <gtest/gtest.h>

#include "menu/program/main_menu_fixture.h"
#include "menu/program/main_screen.h"
#include "menu/screens/launch/outside_command.h"
#include "menu/ui/window.h"

namespace zolt::testing_main_menu {
namespace {

using MainScreen = MainMenuTest;

std::vector<std::uint8_t> page_pixels(const Screen& screen, int page) {
  std::vector<std::uint8_t> out;
  out.reserve(GRAPHIC_WIDTH * GRAPHIC_HEIGHT);
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y) {
    for (int x = 0; x < GRAPHIC_WIDTH; ++x) out.push_back(screen.pixel(page, x, y));
  }
  return out;
}

// The rows (y) in which two pages differ.
std::vector<int> differing_lines(const Screen& screen) {
  std::vector<int> lines;
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y) {
    for (int x = 0; x < GRAPHIC_WIDTH; ++x) {
      if (screen.pixel(0, x, y) != screen.pixel(1, x, y)) {
        lines.push_back(y);
        break;
      }
    }
  }
  return lines;
}

constexpr int BOX_COLUMNS[6] = {4, 9, 42, 69, 73, 77};

TEST_F(MainScreen, CellBoxHasItsFrameFillAndOnePixelShadow) {
  Screen& s = screen();
  s.fill_rectangle(0, 0, 639, 399, 5);
  // Columns 4-5 of row 6: L = 22, T = 79, R = 40, B = 96.
  draw_cell_box(state(), 4, 6, 5, 6, 11);
  struct Pixel { int x, y, colour; };
  const Pixel facts[] = {
      {22, 79, 11}, {40, 96, 11}, {31, 88, 11},   // fill corners and middle
      {21, 78, 7},  {41, 97, 7},  {21, 97, 7},  {41, 78, 7},   // frame
      {42, 81, 0},  {42, 98, 0},  {24, 98, 0},    // shadow lines x = R+2, y = B+2
      {42, 80, 5},  {23, 98, 5},  {43, 99, 5},    // the shadow starts 3 pixels in
      {20, 77, 5},
  };
  for (const Pixel& p : facts) EXPECT_EQ(s.pixel(0, p.x, p.y), p.colour) << p.x << "," << p.y;

  draw_cell_box(state(), 0, 0, 0, 0, -1);   // the whole-screen background
  EXPECT_EQ(s.pixel(0, 0, 0), 7);
  EXPECT_EQ(s.pixel(0, 639, 399), 7);
  EXPECT_EQ(s.pixel(0, 1, 1), state().colours.colour_screen_back);
  EXPECT_EQ(s.pixel(0, 638, 398), state().colours.colour_screen_back);
}

TEST_F(MainScreen, FirstDrawingPutsTheSameBackgroundOnBothPagesAndTheBarOnPageZeroOnly) {
  screen().set_palette(13, 1, 2, 3);
  draw_menu_first(state());
  const Screen& s = screen();
  EXPECT_EQ(s.palette(13).green, 9);
  EXPECT_EQ(s.palette(13).red, 9);
  EXPECT_EQ(s.palette(13).blue, 9);
  EXPECT_EQ(s.active_page(), 0);
  EXPECT_EQ(s.shown_page(), 0);

  for (int page = 0; page <= 1; ++page) {
    EXPECT_EQ(cell_pixel(page, 1, 1), 13);        // screen background
    EXPECT_EQ(cell_pixel(page, 2, 15), 10);       // title box
    EXPECT_EQ(cell_pixel(page, 4, 52), 11);       // page box
    EXPECT_EQ(cell_pixel(page, 4, 57), 14);       // clock box, timed launch off
    EXPECT_EQ(cell_pixel(page, 24, 77), 15);      // row 10's boxes
    EXPECT_EQ(cell_pixel(page, 6, 7), 13);        // between the row's boxes
  }
  for (int col : BOX_COLUMNS) {
    EXPECT_EQ(cell_pixel(0, 6, col), 8) << col;   // selectionColour on page 0
    EXPECT_EQ(cell_pixel(1, 6, col), 15) << col;
  }
  // The pages differ only around text row 6 (y 80-95, frame and shadow included).
  for (int y : differing_lines(s)) {
    EXPECT_GE(y, 78);
    EXPECT_LE(y, 98);
  }

  // Text: the 25-byte title centred from column 28, the header, page 1's digit
  // in colour 12 and the clock().
  EXPECT_EQ(text_at(2, 28, 25), "ＺＯＬＴ <<Version 3.06>>");
  EXPECT_EQ(text_at(2, 27, 1), " ");
  EXPECT_EQ(text_at(4, 5, 10), "Ｐａｇｅ：");
  EXPECT_EQ(text_at(4, 15, 2), "１");
  EXPECT_EQ(colour_at(4, 15), 12 & 7);   // the text plane has eight colours
  EXPECT_EQ(colour_at(4, 19), state().colours.colour_list);
  EXPECT_EQ(text_at(4, 57, 19), "2024-05-01 10:00:00");
  EXPECT_EQ(colour_at(4, 57), state().colours.colour_clock);
  EXPECT_EQ(s.text_colour(), 7);
}

TEST_F(MainScreen, PageTenShowsEntries91To100WithTheirTagsAndItsHeaderDigit) {
  set_entry(1, 2, "LEFT OVER FROM PAGE 1");
  set_entry(91, 2, "バッチの名前", 'K', "C:\\B", "BAT");
  set_entry(95, 5, "OTHER SYSTEM", 'S', "C:\\O", "OTH");
  set_entry(97, 3, "ダミー・タイトル", ' ');
  set_entry(98, 9, "KIND NINE", ' ', "C:\\N", "NIN");       // a ZOL launch of kind 9
  set_entry(99, 13, "KIND THIRTEEN", ' ', "C:\\T", "THI");  // kind 13: its other system
  set_entry(100, 1, "ZOL HUNDRED", 'Z', "C:\\Z", "ZZZ");
  state().table[97].extension[0] = 'X';   // a dummy title shows its fields as stored
  draw_menu_list(state(), 1);
  draw_menu_list(state(), 10);

  EXPECT_EQ(text_at(4, 51, 2), "０");
  EXPECT_EQ(colour_at(4, 51), 12 & 7);
  EXPECT_EQ(colour_at(4, 15), state().colours.colour_list);

  const struct {
    int row;            // text row
    int entry;
    const char* digit;
    std::string name, ext, tag, shortcut;
  } rows[] = {
      {6, 91, "１", "バッチの名前", "BAT", "BAT", "K"},
      {8, 92, "２", "", "", "", ""},                      // empty: only the row digit
      {14, 95, "５", "OTHER SYSTEM", "OTH", "SYS", "S"},
      {18, 97, "７", "ダミー・タイトル", "X  ", "   ", " "},
      {20, 98, "８", "KIND NINE", "NIN", "ZOL", " "},
      {22, 99, "９", "KIND THIRTEEN", "THI", "SYS", " "},
      {24, 100, "０", "ZOL HUNDRED", "ZZZ", "ZOL", "Z"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.row);
    EXPECT_EQ(text_at(r.row, 4, 2), r.digit);
    if (r.name.empty()) {
      EXPECT_EQ(text_at(r.row, 6, 74), std::string(74, ' '));
      continue;
    }
    std::string padded = r.name;
    padded.resize(32, ' ');
    EXPECT_EQ(text_at(r.row, 9, 32), padded);
    const std::string category = "CAT" + std::to_string(r.entry);
    EXPECT_EQ(text_at(r.row, 42, static_cast<int>(category.size())), category);
    EXPECT_EQ(text_at(r.row, 69, 3), r.ext);
    EXPECT_EQ(text_at(r.row, 73, 3), r.tag);
    EXPECT_EQ(text_at(r.row, 77, 1), r.shortcut);
    EXPECT_EQ(colour_at(r.row, 9), state().colours.colour_list);
  }
}

TEST_F(MainScreen, ExchangeMarkShowsOnlyOnThePageOfTheMarkedEntry) {
  state().swapSource = 27;
  draw_menu_list(state(), 3);
  EXPECT_EQ(text_at(18, 7, 1), "*");
  EXPECT_EQ(colour_at(18, 7), 4);
  draw_menu_list(state(), 2);
  EXPECT_EQ(text_at(18, 7, 1), " ");
  EXPECT_EQ(screen().text_colour(), 7);
}

TEST_F(MainScreen, CursorBarMovesFromRowTenToRowOne) {
  for (int colour : {8, 15}) {
    SCOPED_TRACE(colour);
    state().settings.selectionColour = colour;
    draw_menu_first(state());
    move_cursor_bar(state(), 10, 1);
    move_cursor_bar(state(), 1, 10);
    for (int col : BOX_COLUMNS) {
      EXPECT_EQ(cell_pixel(0, 24, col), 15) << col;
      EXPECT_EQ(cell_pixel(0, 6, col), colour) << col;
    }
    // Only page 0 carries the bar.
    EXPECT_EQ(cell_pixel(1, 6, 4), 15);
  }
}

TEST_F(MainScreen, TimedIndicatorRepaintsTheClockBoxOnBothPages) {
  draw_menu_first(state());
  state().timedLaunchArmed = 1;
  draw_timed_indicator(state());
  EXPECT_EQ(cell_pixel(0, 4, 60), 12);
  EXPECT_EQ(cell_pixel(1, 4, 60), 12);
  EXPECT_EQ(screen().active_page(), 0);
  EXPECT_EQ(screen().shown_page(), 0);
  state().timedLaunchArmed = 0;
  draw_timed_indicator(state());
  EXPECT_EQ(cell_pixel(0, 4, 60), 14);
  EXPECT_EQ(cell_pixel(1, 4, 60), 14);
}

TEST_F(MainScreen, RedrawAfterADialogRestoresPageZeroAndLeavesPageOneClean) {
  set_entry(3, 2, "THIRD");
  draw_menu_first(state());
  const auto page_one = page_pixels(screen(), 1);
  draw_window(state(), 20, 9, 60, 14, WINDOW_FILL);
  screen().print("DIALOG TEXT");
  ASSERT_EQ(cell_pixel(0, 10, 30), WINDOW_FILL);

  redraw_menu(state(), 1, 3);
  EXPECT_EQ(page_pixels(screen(), 1), page_one);
  for (int y : differing_lines(screen())) {   // the bar, now on row 3 (text row 10)
    EXPECT_GE(y, 16 * 9 - 2);
    EXPECT_LE(y, 16 * 10 + 2);
  }
  EXPECT_EQ(cell_pixel(0, 10, 9), 8);
  EXPECT_EQ(text_at(10, 9, 5), "THIRD");
  EXPECT_EQ(text_at(12, 6, 74), std::string(74, ' '));
  EXPECT_EQ(screen().shown_page(), 0);
}

TEST_F(MainScreen, OutsideCommandRunsOnACleanScreenThenTheMenuIsRebuilt) {
  set_entry(25, 1, "TWENTY FIVE");
  draw_menu_first(state());
  screen().set_palette(3, 1, 1, 1);
  screen().show_cursor(true);
  bool checked = false;
  processes().on_call = [&](const RecordingProcesses::Call&) {
    const Screen& s = screen();
    EXPECT_EQ(s.row_text(2), std::string(80, ' '));
    EXPECT_EQ(s.row_text(4), std::string(80, ' '));
    EXPECT_EQ(s.pixel(0, 100, 100), 0);
    EXPECT_EQ(s.pixel(1, 100, 100), 0);
    EXPECT_EQ(s.shown_page(), 0);
    checked = true;
    return 0;
  };
  run_command_and_redraw(state(), "FD", 3, 5);
  ASSERT_TRUE(checked);
  EXPECT_EQ(command_lines(), std::vector<std::string>{"FD"});

  const Screen& s = screen();
  EXPECT_EQ(s.palette(3).green, Screen().palette(3).green);   // palette reset, then 13 grey
  EXPECT_EQ(s.palette(13).red, 9);
  EXPECT_FALSE(s.cursor_shown());
  EXPECT_EQ(text_at(14, 9, 11), "TWENTY FIVE");
  EXPECT_EQ(colour_at(4, 23), 12 & 7);   // page 3's header digit
  EXPECT_EQ(cell_pixel(0, 14, 9), 8);
  EXPECT_EQ(cell_pixel(1, 14, 9), 15);
  for (int y : differing_lines(s)) {
    EXPECT_GE(y, 16 * 13 - 2);
    EXPECT_LE(y, 16 * 14 + 2);
  }
}

}  // namespace
}  // namespace zolt::testing_main_menu
