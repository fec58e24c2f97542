// The screen toolkit: windows, text blanking, the bottom line, the colour
// scheme, the sounds and reading keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/model/menu_state.h"
#include "menu/ui/colours.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"

namespace zolt {
namespace {

using test::MenuTest;

class ToolkitTest : public MenuTest {
 protected:
  Screen& screen() { return world.host->screen; }
  // Graphic page 0 in colour 13 and every text cell holding "#".
  void fill_screen() {
    screen().fill_rectangle(0, 0, 639, 399, 13);
    for (int row = 1; row <= 25; ++row) {
      screen().locate(row, 1);
      screen().print(std::string(row == 25 ? 79 : 80, '#'));
    }
  }
  bool blank(int row, int col) { return screen().cell(row, col).byte == ' '; }
};

TEST_F(ToolkitTest, DrawWindowOfTheExitConfirmation) {
  fill_screen();
  screen().set_text_colour(4);
  draw_window(state(), 20, 9, 60, 14, WINDOW_FILL);

  // The white frame from (145, 118) to (485, 233).
  for (auto [x, y] : std::vector<std::pair<int, int>>{{145, 118}, {485, 118}, {145, 233}, {485, 233}, {300, 118}, {300, 233}, {145, 180}, {485, 180}}) {
    EXPECT_EQ(world.pixel(x, y), 7) << x << "," << y;
  }
  // The fill from (146, 119) to (484, 232).
  for (auto [x, y] : std::vector<std::pair<int, int>>{{146, 119}, {484, 232}, {300, 180}, {146, 232}, {484, 119}}) {
    EXPECT_EQ(world.pixel(x, y), 8) << x << "," << y;
  }
  // The shadow at x = 486 (y 121 to 234) and y = 234 (x 148 to 486).
  for (int y = 121; y <= 234; ++y) EXPECT_EQ(world.pixel(486, y), 0) << "y " << y;
  for (int x = 148; x <= 486; ++x) EXPECT_EQ(world.pixel(x, 234), 0) << "x " << x;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{486, 120}, {147, 234}, {487, 200}, {300, 235}, {144, 180}, {300, 117}}) {
    EXPECT_EQ(world.pixel(x, y), 13) << x << "," << y;
  }
  // Rows 8 to 15, columns 19 to 61 blanked, nothing around them.
  for (int row = 8; row <= 15; ++row) {
    for (int col = 19; col <= 61; ++col) EXPECT_TRUE(blank(row, col)) << row << "," << col;
    EXPECT_FALSE(blank(row, 18));
    EXPECT_FALSE(blank(row, 62));
  }
  EXPECT_FALSE(blank(7, 40));
  EXPECT_FALSE(blank(16, 40));
  EXPECT_EQ(screen().text_colour(), 4);
}

TEST_F(ToolkitTest, DrawWindowAtTheEdgesIsClipped) {
  draw_window(state(), 1, 1, 80, 25, WINDOW_FILL);
  EXPECT_EQ(world.pixel(0, 0), 8);
  EXPECT_EQ(world.pixel(639, 399), 8);
  EXPECT_TRUE(blank(1, 1));
  EXPECT_TRUE(blank(25, 80));
}

TEST_F(ToolkitTest, ClearAreaBlanksInTheCurrentColourWithoutWrapping) {
  fill_screen();
  screen().set_text_colour(3);
  clear_area(state(), 75, 3, 85, 4);
  for (int col = 75; col <= 80; ++col) {
    EXPECT_TRUE(blank(3, col));
    EXPECT_EQ(screen().cell(3, col).colour, 3);
  }
  EXPECT_FALSE(blank(3, 74));
  EXPECT_FALSE(blank(5, 1));       // a rectangle past column 80 does not run into the next row
  EXPECT_FALSE(blank(5, 6));

  // Blanking half of a double-byte character blanks all of it.
  screen().locate(10, 10);
  screen().print("漢字");
  clear_area(state(), 11, 10, 11, 10);
  EXPECT_TRUE(blank(10, 10));
  EXPECT_EQ(screen().cell(10, 12).part, CellPart::lead);
}

TEST_F(ToolkitTest, ResetBottomLine) {
  fill_screen();
  screen().set_text_colour(2);
  reset_bottom_line(state());
  for (int x : {0, 320, 639}) {
    EXPECT_EQ(world.pixel(x, 383), 7);
    EXPECT_EQ(world.pixel(x, 384), 0);
    EXPECT_EQ(world.pixel(x, 399), 0);
    EXPECT_EQ(world.pixel(x, 382), 13);
  }
  EXPECT_EQ(world.row_text(25), std::string(80, ' '));
  EXPECT_FALSE(blank(24, 1));
  EXPECT_EQ(screen().text_colour(), 7);
  EXPECT_EQ(screen().cursor_row(), 1);
  EXPECT_EQ(screen().cursor_col(), 1);
}

TEST_F(ToolkitTest, ColourSchemeFollowsTheScreenMode) {
  struct Case { int monochrome; std::vector<int> roles; };
  const std::vector<Case> cases = {
      {0, {0, 2, 3, 6, 0, 8, 13}},
      {1, {5, 7, 7, 7, 7, 1, 1}},
      {2, {5, 7, 7, 7, 7, 1, 1}},
      {-1, {5, 7, 7, 7, 7, 1, 1}},
  };
  for (const Case& c : cases) {
    set_colour_scheme(state(), c.monochrome);
    const ColourScheme& s = state().colours;
    EXPECT_EQ((std::vector<int>{s.colour_list, s.colour_title, s.colour_emphasis, s.colour_guide, s.colour_clock,
                                s.colour_viewer_back, s.colour_screen_back}),
              c.roles)
        << "monochrome " << c.monochrome;
  }
}

TEST_F(ToolkitTest, Sounds) {
  error_beep(state());
  key_click(state());
  const auto& t = world.front.tones;
  ASSERT_EQ(t.size(), 4u);
  const std::vector<std::pair<int, int>> expected = {{1000, 1}, {0, 1}, {1000, 1}, {900, 1}};
  for (std::size_t i = 0; i < t.size(); ++i) {
    EXPECT_EQ(t[i].frequency_hz, expected[i].first);
    EXPECT_EQ(t[i].units, expected[i].second);
  }
}

TEST_F(ToolkitTest, FunctionKeyCodesAreConsecutive) {
  EXPECT_EQ(KEY_F(1), KEY_F1);
  EXPECT_EQ(KEY_F(10), KEY_F10);
  EXPECT_EQ(KEY_SHIFT_F(1), KEY_SHIFT_F1);
  EXPECT_EQ(KEY_SHIFT_F(10), KEY_SHIFT_F10);
  EXPECT_EQ(KEY_F(5), std::string("\0\x3f", 2));
  EXPECT_EQ(KEY_SHIFT_F(5), std::string("\0\x58", 2));
}

TEST_F(ToolkitTest, ReadKeyReturnsAtOnceAndWaitKeyWaitsWithoutSpinning) {
  const double start = world.clock.now().seconds_since_midnight();
  EXPECT_EQ(read_key(state()), "");
  EXPECT_EQ(world.clock.now().seconds_since_midnight(), start);

  world.front.push_key_at(start + 5, "A");
  const int presents_before = world.front.presents;
  EXPECT_EQ(wait_key(state()), "A");
  const double waited = world.clock.now().seconds_since_midnight() - start;
  EXPECT_GE(waited, 5.0);
  EXPECT_LT(waited, 5.5);
  // One look per wait of up to POLL_WAIT_MS, not a busy loop.
  EXPECT_LE(world.front.presents - presents_before, 2 * (5000 / POLL_WAIT_MS) + 4);
}

TEST_F(ToolkitTest, FlushKeysDiscardsOnlyTheKeysTypedAhead) {
  world.push_keys({"1", "2", KEY_DOWN});
  world.front.push_key_at(world.clock.now().seconds_since_midnight() + 10, KEY_ESC);
  flush_keys(state());
  EXPECT_EQ(world.front.keys_left(), 1u);
  EXPECT_EQ(wait_key(state()), KEY_ESC);
}

}  // namespace
}  // namespace zolt
