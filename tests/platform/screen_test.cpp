#include "platform/screen.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

namespace zolt {
namespace {

// Pixels of colour c on a page, as "x,y" facts.
int count_pixels(const Screen& s, int page, std::uint8_t c) {
  int n = 0;
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y)
    for (int x = 0; x < GRAPHIC_WIDTH; ++x) n += s.pixel(page, x, y) == c;
  return n;
}

TEST(ScreenText, FullWidthLineFillsTheRowAndMovesToTheNext) {
  Screen s;
  std::string line;
  for (int i = 0; i < 40; ++i) line += "全";
  s.locate(3, 1);
  s.print(line);
  EXPECT_EQ(s.row_text(3), line);
  EXPECT_EQ(s.cell(3, 1).part, CellPart::lead);
  EXPECT_EQ(s.cell(3, 2).part, CellPart::trail);
  EXPECT_EQ(s.cell(3, 80).part, CellPart::trail);
  EXPECT_EQ(s.cursor_row(), 4);
  EXPECT_EQ(s.cursor_col(), 1);
}

TEST(ScreenText, DoubleByteCharacterInColumn80WrapsWhole) {
  Screen s;
  s.set_text_colour(5);
  s.locate(1, 79);
  s.print("A☆B");
  EXPECT_EQ(s.cell(1, 79).byte, 'A');
  EXPECT_EQ(s.cell(1, 80).byte, ' ');
  EXPECT_EQ(s.cell(1, 80).part, CellPart::single);
  EXPECT_EQ(s.row_text(2).substr(0, 3), "☆B");
  EXPECT_EQ(s.cell(2, 1).part, CellPart::lead);
  EXPECT_EQ(s.cell(2, 1).colour, 5);
  EXPECT_EQ(s.cursor_row(), 2);
  EXPECT_EQ(s.cursor_col(), 4);

  // In the plane's last cell there is no next row: the blank stays, the
  // character is dropped and nothing scrolls.
  s.locate(24, 1);
  s.print("keep");
  s.locate(25, 80);
  s.print("☆");
  EXPECT_EQ(s.cell(25, 80).byte, ' ');
  EXPECT_EQ(s.row_text(24).substr(0, 4), "keep");
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 80);
}

TEST(ScreenText, OverwritingHalfADoubleByteCharacterBlanksTheOtherHalf) {
  Screen s;
  s.print("☆☆☆");          // columns 1-6
  s.locate(1, 2);
  s.print("x");            // right half of the first
  s.locate(1, 5);
  s.print("y");            // left half of the third
  EXPECT_EQ(s.row_text(1).substr(0, 7), " x☆y  ");
  EXPECT_EQ(s.cell(1, 1).part, CellPart::single);
  EXPECT_EQ(s.cell(1, 6).part, CellPart::single);

  // A double-byte character written across two others blanks both outer halves.
  s.clear_text();
  s.print("☆☆");
  s.locate(1, 2);
  s.print("★");
  EXPECT_EQ(s.row_text(1).substr(0, 4), " ★ ");
  EXPECT_EQ(s.cell(1, 2).part, CellPart::lead);
  EXPECT_EQ(s.cell(1, 3).part, CellPart::trail);
  EXPECT_EQ(s.cell(1, 4).part, CellPart::single);
}

TEST(ScreenText, PrintingIntoTheLastCellLeavesTheCursorThere) {
  Screen s;
  s.locate(24, 80);
  s.print("a");
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 1);
  s.locate(25, 79);
  s.print("bcd");
  EXPECT_EQ(s.cell(25, 79).byte, 'b');
  EXPECT_EQ(s.cell(25, 80).byte, 'd');   // written over in place
  EXPECT_EQ(s.cursor_row(), 25);
  EXPECT_EQ(s.cursor_col(), 80);
  EXPECT_EQ(s.cell(24, 80).byte, 'a');  // nothing scrolled
}

TEST(ScreenText, LocateClampsControlBytesPrintAsTheyAreAndClearResets) {
  Screen s;
  s.locate(0, 200);
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 80);
  s.locate(1, 1);
  s.set_text_colour(12);             // AND 7
  s.print("\r\n");
  EXPECT_EQ(s.cell(1, 1).byte, '\r');
  EXPECT_EQ(s.cell(1, 2).byte, '\n');
  EXPECT_EQ(s.cell(1, 1).colour, 4);
  s.clear_text();
  EXPECT_EQ(s.row_text(1), std::string(80, ' '));
  EXPECT_EQ(s.cell(1, 1).colour, 7);
  EXPECT_EQ(s.cursor_row(), 1);
  EXPECT_EQ(s.cursor_col(), 1);
}

// Every lit pixel lies within half a pixel of the ideal line, both ends are
// lit, and there is exactly one pixel per step of the major axis.
void expect_good_line(int x1, int y1, int x2, int y2) {
  SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " - " << x2 << "," << y2);
  Screen s;
  s.line(x1, y1, x2, y2, 9);
  EXPECT_EQ(s.pixel(0, x1, y1), 9);
  EXPECT_EQ(s.pixel(0, x2, y2), 9);
  const int dx = std::abs(x2 - x1), dy = std::abs(y2 - y1);
  EXPECT_EQ(count_pixels(s, 0, 9), std::max(dx, dy) + 1);
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y) {
    for (int x = 0; x < GRAPHIC_WIDTH; ++x) {
      if (s.pixel(0, x, y) != 9) continue;
      if (dx >= dy) {
        const double ideal = y1 + static_cast<double>(y2 - y1) * (x - x1) / (x2 - x1 == 0 ? 1 : x2 - x1);
        EXPECT_LE(std::fabs(y - ideal), 0.5) << x << "," << y;
      } else {
        const double ideal = x1 + static_cast<double>(x2 - x1) * (y - y1) / (y2 - y1);
        EXPECT_LE(std::fabs(x - ideal), 0.5) << x << "," << y;
      }
    }
  }
}

TEST(ScreenGraphics, LinesAreBresenhamLines) {
  expect_good_line(10, 10, 10, 10);
  expect_good_line(0, 0, 639, 399);
  expect_good_line(639, 0, 0, 399);
  expect_good_line(5, 100, 300, 103);
  expect_good_line(300, 103, 5, 100);
  expect_good_line(50, 7, 52, 390);
  expect_good_line(486, 121, 486, 234);
}

TEST(ScreenGraphics, OutlineOfTheExitWindowFrame) {
  Screen s;
  s.rectangle(485, 233, 145, 118, 7);   // corners in either order
  for (auto [x, y] : {std::pair{145, 118}, {485, 118}, {145, 233}, {485, 233}, {300, 118}, {145, 200}})
    EXPECT_EQ(s.pixel(0, x, y), 7) << x << "," << y;
  for (auto [x, y] : {std::pair{146, 119}, {144, 118}, {486, 233}, {300, 200}})
    EXPECT_EQ(s.pixel(0, x, y), 0) << x << "," << y;
  EXPECT_EQ(count_pixels(s, 0, 7), 2 * (485 - 145 + 1) + 2 * (233 - 118 - 1));
}

TEST(ScreenGraphics, DrawingIsClippedToThePlane) {
  Screen s;
  s.line(-10, 5, 10, 5, 1);
  EXPECT_EQ(count_pixels(s, 0, 1), 11);
  EXPECT_EQ(s.pixel(0, 0, 5), 1);
  EXPECT_EQ(s.pixel(0, 10, 5), 1);

  s.line(-5, -5, 5, 5, 2);               // through the corner
  EXPECT_EQ(count_pixels(s, 0, 2), 6);
  EXPECT_EQ(s.pixel(0, 0, 0), 2);

  s.line(INT_MIN, 399, INT_MAX, 399, 3);  // far-away ends, the whole bottom row
  EXPECT_EQ(count_pixels(s, 0, 3), GRAPHIC_WIDTH);
  s.line(INT_MIN, INT_MIN, INT_MAX, INT_MAX, 5);   // the diagonal y = x
  EXPECT_EQ(count_pixels(s, 0, 5), GRAPHIC_HEIGHT);
  for (int k = 0; k < GRAPHIC_HEIGHT; ++k) EXPECT_EQ(s.pixel(0, k, k), 5) << k;

  s.clear_page();
  s.rectangle(-10, -10, 650, 410, 4);     // every edge off the plane
  EXPECT_EQ(count_pixels(s, 0, 4), 0);
  s.rectangle(-10, 10, 20, 30, 4);        // left edge off the plane
  EXPECT_EQ(s.pixel(0, 0, 10), 4);
  EXPECT_EQ(s.pixel(0, 0, 20), 0);
  EXPECT_EQ(s.pixel(0, 20, 20), 4);

  s.clear_page();
  s.fill_rectangle(5, 5, -10, -10, 6);
  EXPECT_EQ(count_pixels(s, 0, 6), 36);
  s.fill_rectangle(630, 390, 700, 500, 6);
  EXPECT_EQ(s.pixel(0, 639, 399), 6);
  EXPECT_EQ(count_pixels(s, 0, 6), 36 + 100);
  s.fill_rectangle(700, 0, 800, 10, 6);   // wholly outside
  EXPECT_EQ(count_pixels(s, 0, 6), 136);
  EXPECT_EQ(s.pixel(0, -1, 0), 0);
  EXPECT_EQ(s.pixel(2, 0, 0), 0);
}

TEST(ScreenGraphics, EachPageIsDrawnOnItsOwn) {
  Screen s;
  s.set_active_page(1);
  s.fill_rectangle(0, 0, 639, 399, 13);
  EXPECT_EQ(s.pixel(1, 320, 200), 13);
  EXPECT_EQ(s.pixel(0, 320, 200), 0);
  s.set_active_page(0);
  s.line(0, 0, 9, 0, 5);
  s.set_active_page(1);
  s.clear_page();
  EXPECT_EQ(s.pixel(1, 320, 200), 0);
  EXPECT_EQ(s.pixel(0, 9, 0), 5);
  s.set_active_page(7);                 // ignored
  EXPECT_EQ(s.active_page(), 1);
}

// Two pixels share a byte of a page: a fill that begins or ends between the
// two must leave the neighbour alone, on a blank page and on a drawn one.
TEST(ScreenGraphics, FillsEndExactlyAtOddAndEvenColumns) {
  const int spans[][2] = {{0, 0}, {1, 1}, {2, 2}, {1, 2}, {2, 5}, {3, 8}, {3, 4}, {0, 639}, {638, 639}, {639, 639}};
  for (const bool drawn : {false, true}) {
    for (const auto& span : spans) {
      Screen s;
      if (drawn) s.fill_rectangle(0, 0, 639, 399, 3);
      s.fill_rectangle(span[0], 7, span[1], 8, 12);
      for (int y : {6, 7, 8, 9}) {
        for (int x = 0; x < GRAPHIC_WIDTH; ++x) {
          const bool inside = y >= 7 && y <= 8 && x >= span[0] && x <= span[1];
          ASSERT_EQ(s.pixel(0, x, y), inside ? 12 : (drawn ? 3 : 0)) << span[0] << "-" << span[1] << " at " << x << "," << y;
        }
      }
      // The same fill again changes nothing; one that changes only its last
      // pixel is a change.
      const std::uint64_t version = s.version();
      s.fill_rectangle(span[0], 7, span[1], 8, 12);
      EXPECT_EQ(s.version(), version) << span[0] << "-" << span[1];
      s.fill_rectangle(span[1], 8, span[1], 8, 1);
      EXPECT_GT(s.version(), version) << span[0] << "-" << span[1];
    }
  }
}

// Pages start blank without being written and are supplied on the first
// drawing: a copy must still hold its own pixels, blank or drawn, and a
// cleared page must read as zero again (and count as a change only when it
// held something).
TEST(ScreenGraphics, CopiesOwnTheirPagesAndClearedPagesAreBlankAgain) {
  Screen drawn;
  drawn.fill_rectangle(10, 10, 19, 19, 4);
  Screen copy = drawn;                  // page 0 drawn, page 1 blank
  copy.set_active_page(1);
  copy.line(0, 0, 5, 5, 2);
  EXPECT_EQ(copy.pixel(0, 15, 15), 4);
  EXPECT_EQ(drawn.pixel(1, 3, 3), 0);
  EXPECT_EQ(copy.pixel(1, 3, 3), 2);
  const Screen blank;
  copy = blank;                         // blank pages copied over drawn ones
  EXPECT_EQ(count_pixels(copy, 0, 0) + count_pixels(copy, 1, 0), 2 * GRAPHIC_WIDTH * GRAPHIC_HEIGHT);

  const std::uint64_t before = drawn.version();
  drawn.clear_page();
  EXPECT_GT(drawn.version(), before);
  EXPECT_EQ(count_pixels(drawn, 0, 0), GRAPHIC_WIDTH * GRAPHIC_HEIGHT);
  const std::uint64_t cleared = drawn.version();
  drawn.clear_page();                   // already blank: nothing to see
  drawn.fill_rectangle(0, 0, 639, 399, 0);
  EXPECT_EQ(drawn.version(), cleared);
  drawn.fill_rectangle(0, 0, 0, 0, 9);  // drawing again after a clear
  EXPECT_EQ(drawn.pixel(0, 0, 0), 9);
  EXPECT_GT(drawn.version(), cleared);
}

TEST(ScreenPalette, DefaultsClampingAndReset) {
  Screen s;
  auto eq = [](PaletteEntry p, int g, int r, int b) { return p.green == g && p.red == r && p.blue == b; };
  EXPECT_TRUE(eq(s.palette(0), 0, 0, 0));
  EXPECT_TRUE(eq(s.palette(1), 0, 0, 15));    // blue
  EXPECT_TRUE(eq(s.palette(2), 0, 15, 0));    // red
  EXPECT_TRUE(eq(s.palette(4), 15, 0, 0));    // green
  EXPECT_TRUE(eq(s.palette(6), 15, 15, 0));   // yellow
  EXPECT_TRUE(eq(s.palette(7), 15, 15, 15));
  EXPECT_TRUE(eq(s.palette(8), 7, 7, 7));
  EXPECT_TRUE(eq(s.palette(13), 10, 0, 10));  // cyan at level 10
  EXPECT_TRUE(eq(s.palette(15), 10, 10, 10));

  s.set_palette(13, -3, 99, 8);
  EXPECT_TRUE(eq(s.palette(13), 0, 15, 8));
  s.set_palette(16, 1, 1, 1);                 // no such entry
  s.set_palette(-1, 1, 1, 1);
  EXPECT_TRUE(eq(s.palette(16), 0, 0, 0));
  s.reset_palette();
  EXPECT_TRUE(eq(s.palette(13), 10, 0, 10));
}

TEST(ScreenVersion, MovesOnlyWithWhatCanBeSeen) {
  Screen s;
  auto changes = [&s](auto&& act) {
    const auto before = s.version();
    act();
    return s.version() != before;
  };
  EXPECT_TRUE(changes([&] { s.print("abc"); }));
  EXPECT_FALSE(changes([&] { s.locate(1, 1); }));   // a hidden cursor moved
  EXPECT_FALSE(changes([&] { s.set_cursor_shape(0, 7); }));
  EXPECT_FALSE(changes([&] { s.set_text_colour(3); }));
  EXPECT_TRUE(changes([&] { s.show_cursor(true); }));
  EXPECT_FALSE(changes([&] { s.show_cursor(true); }));
  EXPECT_TRUE(changes([&] { s.locate(2, 1); }));    // the shown cursor moved
  EXPECT_FALSE(changes([&] { s.locate(2, 1); }));
  EXPECT_TRUE(changes([&] { s.set_cursor_shape(0, 15); }));

  // Drawing counts only on the page shown.
  s.set_active_page(1);
  EXPECT_FALSE(changes([&] { s.fill_rectangle(0, 0, 100, 100, 8); }));
  EXPECT_TRUE(changes([&] { s.set_shown_page(1); }));
  EXPECT_FALSE(changes([&] { s.fill_rectangle(0, 0, 100, 100, 8); }));   // no pixel changed
  EXPECT_TRUE(changes([&] { s.line(0, 200, 10, 200, 8); }));
  EXPECT_FALSE(changes([&] { s.line(-50, -50, -1, -1, 8); }));            // wholly clipped

  EXPECT_TRUE(changes([&] { s.set_palette(3, 1, 2, 3); }));
  EXPECT_FALSE(changes([&] { s.set_palette(3, 1, 2, 3); }));
}

TEST(ScreenVersion, ReprintingTheSameTextInPlaceChangesNothing) {
  Screen s;
  s.print("☆A");
  s.locate(1, 1);
  auto before = s.version();
  s.print("☆A");
  s.locate(1, 1);
  EXPECT_EQ(s.version(), before) << "the cursor is hidden";
  s.show_cursor(true);
  before = s.version();
  s.print("☆A");
  s.locate(1, 1);
  EXPECT_EQ(s.version(), before + 2) << "only the two moves of the shown cursor count";
}

}  // namespace
}  // namespace zolt
