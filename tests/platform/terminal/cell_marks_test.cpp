// The character for a blank cell of several colours, as a table of 8 x 16
// fixtures: the pixels drawn as letters, the cells around given by one
// letter per side.
#include "platform/terminal/cell_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt::terminal {
namespace {

// Letters for colour numbers: '.' the main screen's grey background, 'e' its
// darker box fill, '#' white (the frames), 'k' black (the shadows), 'b' blue.
int colour_of(char c) {
  switch (c) {
    case 'k': return 0;
    case 'b': return 1;
    case 'e': return 2;
    case '.': return 3;
    case '#': return 7;
  }
  ADD_FAILURE() << "no colour for '" << c << "'";
  return 0;
}

MarkPalette palette() {
  MarkPalette p{};
  p[0] = {0, 0, 0};
  p[1] = {0, 0, 0xAA};
  p[2] = {0x77, 0x77, 0x77};
  p[3] = {0x99, 0x99, 0x99};
  p[7] = {0xFF, 0xFF, 0xFF};
  return p;
}

struct Fixture {
  const char* what;
  std::vector<std::string> rows;   // 16 rows of 8 letters
  std::string around = "......";   // above, the row beyond it, below, the row beyond it, left, right
  std::uint32_t mark;              // 0: none
  char fore, back;
};

CellSurroundings cell_of(const Fixture& f) {
  CellSurroundings s;
  for (int y = 0; y < MARK_CELL_H; ++y)
    for (int x = 0; x < MARK_CELL_W; ++x)
      s.pixels[static_cast<std::size_t>(y * MARK_CELL_W + x)] =
          static_cast<std::uint8_t>(colour_of(f.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
  const auto side = [&](int i) { return static_cast<std::uint8_t>(colour_of(f.around[static_cast<std::size_t>(i)])); };
  s.above.fill(side(0));
  s.above2.fill(side(1));
  s.below.fill(side(2));
  s.below2.fill(side(3));
  s.left.fill(side(4));
  s.right.fill(side(5));
  return s;
}

std::vector<std::string> filled(char c) { return std::vector<std::string>(16, std::string(8, c)); }
std::vector<std::string> with_rows(std::vector<std::string> rows, std::initializer_list<int> ys, const std::string& row) {
  for (int y : ys) rows[static_cast<std::size_t>(y)] = row;
  return rows;
}
std::vector<std::string> with_columns(std::vector<std::string> rows, std::initializer_list<int> xs, char c) {
  for (auto& r : rows)
    for (int x : xs) r[static_cast<std::size_t>(x)] = c;
  return rows;
}

TEST(CellMarks, TheBestShapeInTheCellsTwoMainColours) {
  const auto grey = filled('.');
  std::vector<std::string> diagonal = grey;
  for (int y = 0; y < 16; ++y) diagonal[static_cast<std::size_t>(y)][static_cast<std::size_t>(y / 2)] = '#';
  std::vector<std::string> checker = grey, quadrant_checker = grey;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      if ((x + y) % 2) checker[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
      if ((x / 4 + y / 8) % 2) quadrant_checker[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
    }
  std::vector<std::string> speck = grey;
  speck[9][5] = '#';

  const std::vector<Fixture> table = {
      {"a 1-pixel line at the top edge", with_rows(grey, {0}, "########"), "......", 0x2594, '#', '.'},
      {"a 1-pixel line at the bottom edge", with_rows(grey, {15}, "########"), "......", 0x2581, '#', '.'},
      {"a 1-pixel line at the left edge", with_columns(grey, {0}, '#'), "......", 0x258F, '#', '.'},
      {"a 1-pixel line at the right edge", with_columns(grey, {7}, '#'), "......", 0x2595, '#', '.'},
      {"a 2-pixel band at the top", with_rows(grey, {0, 1}, "########"), "......", 0x2594, '#', '.'},
      {"a 2-pixel band at the right", with_columns(grey, {6, 7}, 'k'), "......", 0x2595, 'k', '.'},
      {"a line at the edge, shorter than the cell", with_rows(grey, {15}, "...#####"), "......", 0x2581, '#', '.'},
      {"the upper half", with_rows(grey, {0, 1, 2, 3, 4, 5, 6, 7}, "########"), "......", 0x2580, '#', '.'},
      {"the left half: the right half with its colours exchanged", with_columns(grey, {0, 1, 2, 3}, 'b'), "......",
       0x2590, '.', 'b'},
      {"the lower right quadrant",
       with_rows(grey, {8, 9, 10, 11, 12, 13, 14, 15}, "....eeee"), "......", 0x2597, 'e', '.'},
      {"quadrants as a checkerboard", quadrant_checker, "......", 0x259E, '#', '.'},
      {"a diagonal: nothing but Braille comes near", diagonal, "......", 0x2800 + 0x01 + 0x02 + 0x20 + 0x80, '#', '.'},
      {"a checkerboard of pixels: Braille", checker, "......", 0x28FF, '#', '.'},
      {"a single speck", speck, "......", 0x2800 + 0x20, '#', '.'},
      // A white frame over a one-pixel row of fill that goes on below:
      // the two colours tie, and the frame wins.
      {"a tie in colour goes to the frame, not to the area beyond it",
       with_rows(with_rows(grey, {14}, "########"), {15}, "eeeeeeee"), "..e...", 0x2581, '#', '.'},
      // The main screen's box top: the fill goes on below the frame.
      {"the box's top frame over its fill",
       with_rows(with_rows(grey, {14}, "########"), {15}, "eeeeeeee"), "..ee..", 0x2581, '#', '.'},
      // The box's right side: fill, white frame, black shadow, background.
      {"a frame and its shadow: the frame at the edge", with_columns(with_columns(with_columns(grey, {0}, 'e'), {1}, '#'), {2}, 'k'),
       "....e.", 0x258F, '#', '.'},
      // The viewer: its area starts one pixel into row 2, under the black
      // of row 1.
      {"an edge row that continues the area above is no reason for a mark", with_rows(grey, {0}, "kkkkkkkk"), "kk....",
       0, '.', '.'},
      {"but a line there is", with_rows(grey, {0}, "kkkkkkkk"), "......", 0x2594, 'k', '.'},
  };
  for (const Fixture& f : table) {
    SCOPED_TRACE(f.what);
    const CellMark m = match_cell_mark(cell_of(f), palette());
    EXPECT_EQ(m.code_point, f.mark) << std::hex << "U+" << m.code_point;
    if (f.mark != 0) {
      EXPECT_EQ(m.fore, colour_of(f.fore));
    }
    EXPECT_EQ(m.back, colour_of(f.back));
  }
}

TEST(CellMarks, AmbiguousWidthMarksAreKnown) {
  for (std::uint32_t cp : {0x2580u, 0x2581u, 0x2584u, 0x258Fu, 0x2594u, 0x2595u}) EXPECT_TRUE(mark_is_ambiguous(cp));
  for (std::uint32_t cp : {0x2590u, 0x2596u, 0x259Fu, 0x2800u, 0x28FFu}) EXPECT_FALSE(mark_is_ambiguous(cp));
}

}  // namespace
}  // namespace zolt::terminal
