// The main screen as terminal cells where the terminal shows no images: its
// boxes keep thin frames (eighth blocks at the cells' edges, ║ between two
// boxes side by side) and nothing is drawn as Braille dots.
#include <gtest/gtest.h>

#include "menu/menu_fixture.h"
#include "menu/program/main_screen.h"
#include "platform/terminal/terminal_output.h"

namespace zolt {
namespace {

TEST(TerminalCells, TheMainScreenShowsThinFramesAndNoDots) {
  test::MenuWorld world;
  setup_screen(*world.state);
  draw_menu_first(*world.state);
  const terminal::Frame f = terminal::capture_frame(world.host->screen);
  int marks = 0;
  for (int row = 1; row <= TEXT_ROWS; ++row)
    for (int col = 1; col <= TEXT_COLS; ++col) {
      const std::uint32_t mark = f.at(row, col).mark;
      marks += mark != 0 ? 1 : 0;
      EXPECT_FALSE(mark >= 0x2800 && mark <= 0x28FF) << "Braille at row " << row << ", column " << col;
    }
  EXPECT_GT(marks, 500);   // the frames are there

  // The first entry's row: the name box from column 9 to 40, the category
  // box from 42: its left frame at the right edge of column 8, the two
  // frames between them in column 41, the gap row below under the boxes'
  // bottom frames; all in white.
  const int row = list_text_row(1);
  const terminal::Rgb white{255, 255, 255};
  const struct {
    int row, col;
    std::uint32_t mark;
  } expected[] = {{row, 8, 0x2595}, {row, 41, 0x2551}, {row + 1, 20, 0x2594}, {row + 1, 41, 0x2594}};
  for (const auto& e : expected) {
    SCOPED_TRACE(testing::Message() << "row " << e.row << ", column " << e.col);
    EXPECT_EQ(f.at(e.row, e.col).mark, e.mark);
    EXPECT_EQ(f.at(e.row, e.col).mark_rgb, white);
  }
}

}  // namespace
}  // namespace zolt
