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
  // One letter for each side's pixels: above, the row beyond it, below, the
  // row beyond it, left, the column beyond it, right, the column beyond it.
  std::string around = "........";
  std::uint32_t mark;              // 0: none
  char fore, back;
  // Sides given pixel by pixel (8 letters for a row, 16 for a column, in the
  // order of around), where not empty.
  std::vector<std::string> sides = {};
};

CellSurroundings cell_of(const Fixture& f) {
  CellSurroundings s;
  for (int y = 0; y < MARK_CELL_H; ++y)
    for (int x = 0; x < MARK_CELL_W; ++x)
      s.pixels[static_cast<std::size_t>(y * MARK_CELL_W + x)] =
          static_cast<std::uint8_t>(colour_of(f.rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]));
  const auto side = [&](auto& out, std::size_t i) {
    const std::string given = i < f.sides.size() ? f.sides[i] : "";
    for (std::size_t k = 0; k < out.size(); ++k)
      out[k] = static_cast<std::uint8_t>(colour_of(given.empty() ? f.around[i] : given[k]));
  };
  side(s.above, 0);
  side(s.above2, 1);
  side(s.below, 2);
  side(s.below2, 3);
  side(s.left, 4);
  side(s.left2, 5);
  side(s.right, 6);
  side(s.right2, 7);
  return s;
}

std::vector<std::string> filled(char c) { return std::vector<std::string>(16, std::string(8, c)); }
std::vector<std::string> with_rows(std::vector<std::string> rows, std::initializer_list<int> ys, const std::string& row) {
  for (int y : ys) rows[static_cast<std::size_t>(y)] = row;
  return rows;
}
// Rows given by number; the rest the background.
std::vector<std::string> drawn(std::initializer_list<std::pair<int, const char*>> given) {
  std::vector<std::string> rows = filled('.');
  for (const auto& [y, row] : given) rows[static_cast<std::size_t>(y)] = row;
  return rows;
}
std::vector<std::string> repeated(const char* row) { return std::vector<std::string>(16, row); }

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
      {"a 1-pixel line at the top edge", with_rows(grey, {0}, "########"), "........", 0x2594, '#', '.'},
      {"a 1-pixel line at the bottom edge", with_rows(grey, {15}, "########"), "........", 0x2581, '#', '.'},
      {"a 1-pixel line at the left edge", with_columns(grey, {0}, '#'), "........", 0x258F, '#', '.'},
      {"a 1-pixel line at the right edge", with_columns(grey, {7}, '#'), "........", 0x2595, '#', '.'},
      {"a 2-pixel band at the top", with_rows(grey, {0, 1}, "########"), "........", 0x2594, '#', '.'},
      {"a 2-pixel band at the right", with_columns(grey, {6, 7}, 'k'), "........", 0x2595, 'k', '.'},
      {"a line at the edge, shorter than the cell", with_rows(grey, {15}, "...#####"), "........", 0x2581, '#', '.'},
      {"the upper half", with_rows(grey, {0, 1, 2, 3, 4, 5, 6, 7}, "########"), "........", 0x2580, '#', '.'},
      {"the left half: the right half with its colours exchanged", with_columns(grey, {0, 1, 2, 3}, 'b'), "........",
       0x2590, '.', 'b'},
      {"the lower right quadrant",
       with_rows(grey, {8, 9, 10, 11, 12, 13, 14, 15}, "....eeee"), "........", 0x2597, 'e', '.'},
      {"quadrants as a checkerboard", quadrant_checker, "........", 0x259E, '#', '.'},
      {"a diagonal: nothing but Braille comes near", diagonal, "........", 0x2800 + 0x01 + 0x02 + 0x20 + 0x80, '#', '.'},
      {"a checkerboard of pixels: Braille", checker, "bbbbbbbb", 0x28FF, '#', '.'},
      {"a single speck", speck, "........", 0x2800 + 0x20, '#', '.'},
      // A white frame over a one-pixel row of fill that goes on below:
      // the two colours tie, and the frame wins.
      {"a tie in colour goes to the frame, not to the area beyond it",
       with_rows(with_rows(grey, {14}, "########"), {15}, "eeeeeeee"), "..e.....", 0x2581, '#', '.'},
      // The main screen's box top: the fill goes on below the frame.
      {"the box's top frame over its fill",
       with_rows(with_rows(grey, {14}, "########"), {15}, "eeeeeeee"), "..ee....", 0x2581, '#', '.'},
      // The box's right side: fill, white frame, black shadow, background.
      {"a frame and its shadow: the frame at the edge", with_columns(with_columns(with_columns(grey, {0}, 'e'), {1}, '#'), {2}, 'k'),
       "....ee..", 0x258F, '#', '.'},
      // The viewer: its area starts one pixel into row 2, under the black
      // of row 1.
      {"an edge row that continues the area above is no reason for a mark", with_rows(grey, {0}, "kkkkkkkk"), "kk......",
       0, '.', '.'},
      {"but a line there is", with_rows(grey, {0}, "kkkkkkkk"), "........", 0x2594, 'k', '.'},

      // The main screen's boxes as drawn (fill 'e', white frame '#', black
      // shadow 'k' a pixel further out) in the cells their frames cross; the
      // frames go on in the cells around. Thin frames, never dots.
      {"two frames side by side (between two boxes): the double line", repeated("e#k..#ee"), "eeeeeeee", 0x2551,
       '#', '.', {"e#...#ee", "##...###", "e#k..#ee", "##k..###"}},
      {"two frames side by side in the highlighted row", repeated("k#k..#kk"), "kkkkkkkk", 0x2551, '#', '.',
       {"k#...#kk", "##...###", "k#k..#kk", "##k..###"}},
      {"a box's left frame two pixels in, its fill beside it: the frame at the edge", repeated(".....#ee"),
       "......ee", 0x2595, '#', '.', {".....#ee", ".....###", ".....#ee", ".....###"}},
      {"a box's right frame, its shadow beside it: the frame", drawn({{0, "e#......"}, {1, "e#k....."}, {2, "e#k....."},
       {3, "e#k....."}, {4, "e#k....."}, {5, "e#k....."}, {6, "e#k....."}, {7, "e#k....."}, {8, "e#k....."},
       {9, "e#k....."}, {10, "e#k....."}, {11, "e#k....."}, {12, "e#k....."}, {13, "e#k....."}, {14, "e#k....."},
       {15, "e#k....."}}), "....ee..", 0x258F, '#', '.', {"e#......", "##......", "e#k.....", "##k....."}},
      {"the gap between two rows of boxes: the upper one's bottom frame",
       drawn({{0, "eeeeeeee"}, {1, "########"}, {2, "kkkkkkkk"}, {14, "########"}, {15, "eeeeeeee"}}), "eeee....", 0x2594,
       '#', '.', {"", "", "", "", "e#k...........#e", "e#k...........#e", "e#k...........#e", "e#k...........#e"}},
      {"the gap under a separator: the frames' pieces and the shadow's corner go on as the frame",
       drawn({{0, "e#k..#ee"}, {1, "##k..###"}, {2, "kkk....."}, {14, "##...###"}, {15, "e#...#ee"}}), "........", 0x2594,
       '#', '.', {"e#k..#ee", "e#k..#ee", "e#k..#ee", "e#k..#ee", "e#k...........#e", "e#k...........#e",
                  "e#k...........#e", "e#k...........#e"}},
      {"a box's top left corner: short pieces of its frame, nothing", drawn({{14, ".....###"}, {15, ".....#ee"}}),
       "........", 0, '.', '.',
       {"", "", ".....#ee", ".....#ee", "", "", "..............#e", "..............#e"}},
      {"a box's bottom right corner and its shadow's: nothing",
       drawn({{0, "e#k....."}, {1, "##k....."}, {2, "kkk....."}}), "........", 0, '.', '.',
       {"e#k.....", "e#k.....", "", "", "e#k.............", "e#k.............", "", ""}},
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
