// The renderer, checked through a real terminal emulator: what libvterm shows
// after the renderer's bytes must be the screen model.
#include "platform/console_text.h"
#include "platform/terminal/terminal_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "platform/terminal/vterm_terminal.h"

namespace zolt::terminal {
namespace {

std::string u8s(std::u8string_view s) { return std::string(reinterpret_cast<const char*>(s.data()), s.size()); }

#if ZOLT_HAVE_VTERM

std::uint32_t code_point_of(std::string_view sjis) {
  const std::string u = sjis::to_utf8(sjis);
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(u[i]); };
  if (u.empty()) return 0;
  if (b(0) < 0x80) return b(0);
  if (b(0) < 0xE0) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (b(0) < 0xF0) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}


std::string rgb_text(Rgb c) {
  return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

// Every cell of the terminal against the frame: characters in their columns
// (a double-byte character in two, whether the emulator draws it narrow or
// wide), text colours, backgrounds.
int distance(Rgb a, Rgb b) {
  const auto d = [](int x, int y) { return (x - y) * (x - y); };
  return d(a.red, b.red) + d(a.green, b.green) + d(a.blue, b.blue);
}

// The background as the terminal can show it: exactly in direct colour; with
// 256 colours the nearest of the cube and the grey ramp (searched here
// through all of them).
bool background_matches(Rgb shown, Rgb wanted, ColourDepth depth) {
  if (depth == ColourDepth::direct) return shown == wanted;
  static const int levels[6] = {0, 95, 135, 175, 215, 255};
  int best = 1 << 30;
  for (int i = 16; i < 256; ++i) {
    Rgb c;
    if (i < 232) {
      c = Rgb{static_cast<std::uint8_t>(levels[(i - 16) / 36]), static_cast<std::uint8_t>(levels[(i - 16) / 6 % 6]),
              static_cast<std::uint8_t>(levels[(i - 16) % 6])};
    } else {
      const auto g = static_cast<std::uint8_t>(8 + 10 * (i - 232));
      c = Rgb{g, g, g};
    }
    best = std::min(best, distance(c, wanted));
  }
  return distance(shown, wanted) == best;
}

// The terminal seen from the screen's first cell.
struct OffsetView {
  const VTermTerminal& t;
  int top, left;
  std::uint32_t char_at(int row, int col) const { return t.char_at(row + top, col + left); }
  bool blank_at(int row, int col) const { return t.blank_at(row + top, col + left); }
  int width_at(int row, int col) const { return t.width_at(row + top, col + left); }
  Rgb fg_at(int row, int col) const { return t.fg_at(row + top, col + left); }
  Rgb bg_at(int row, int col) const { return t.bg_at(row + top, col + left); }
};

// The screen's first cell is at (top + 1, left + 1) of the terminal.
::testing::AssertionResult shows(const VTermTerminal& term, const Frame& f, ColourDepth depth = ColourDepth::direct,
                                 int top = 0, int left = 0) {
  const OffsetView t{term, top, left};
  for (int row = 1; row <= TEXT_ROWS; ++row) {
    for (int col = 1; col <= TEXT_COLS; ++col) {
      const FrameCell& c = f.at(row, col);
      const std::string where = " at row " + std::to_string(row) + ", column " + std::to_string(col);
      if (!background_matches(t.bg_at(row, col), c.back, depth))
        return ::testing::AssertionFailure() << "background " << rgb_text(t.bg_at(row, col)) << " instead of "
                                             << rgb_text(c.back) << where;
      if (c.part == CellPart::lead && col < TEXT_COLS && f.at(row, col + 1).part == CellPart::trail) {
        const std::string pair{static_cast<char>(c.byte), static_cast<char>(f.at(row, col + 1).byte)};
        if (t.char_at(row, col) != code_point_of(pair))
          return ::testing::AssertionFailure() << "U+" << std::hex << t.char_at(row, col) << " instead of U+"
                                               << code_point_of(pair) << where;
        if (!(t.fg_at(row, col) == text_rgb(c.colour)))
          return ::testing::AssertionFailure() << "text colour " << rgb_text(t.fg_at(row, col)) << where;
        if (t.width_at(row, col) == 1) {
          if (!t.blank_at(row, col + 1))
            return ::testing::AssertionFailure() << "the right half of a narrow-drawn character is not blank" << where;
          if (!background_matches(t.bg_at(row, col + 1), c.back, depth))
            return ::testing::AssertionFailure() << "the right half's background differs" << where;
        }
        ++col;
        continue;
      }
      const bool blank = c.byte == ' ' || c.part != CellPart::single || c.byte < 0x20;
      if (c.mark != 0) {
        if (t.char_at(row, col) != c.mark)
          return ::testing::AssertionFailure() << "mark U+" << std::hex << t.char_at(row, col) << " instead of U+"
                                               << c.mark << where;
        if (!background_matches(t.fg_at(row, col), c.mark_rgb, depth))
          return ::testing::AssertionFailure() << "mark colour " << rgb_text(t.fg_at(row, col)) << where;
      } else if (blank) {
        if (!t.blank_at(row, col)) return ::testing::AssertionFailure() << "not blank" << where;
      } else {
        if (t.char_at(row, col) != code_point_of(std::string(1, static_cast<char>(c.byte))))
          return ::testing::AssertionFailure() << "U+" << std::hex << t.char_at(row, col) << " instead of byte "
                                               << int(c.byte) << where;
        if (!(t.fg_at(row, col) == text_rgb(c.colour)))
          return ::testing::AssertionFailure() << "text colour " << rgb_text(t.fg_at(row, col)) << where;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

struct Rig {
  Screen screen;
  VTermTerminal term;
  TerminalState state;
  ColourDepth depth = ColourDepth::direct;
  std::string last;
  Frame next;
  // Renders the model as it stands and feeds the bytes to the emulator.
  const Frame& present() {
    next = capture_frame(screen);
    last = render_frame(state, next, depth);
    term.feed(last);
    return next;
  }
};

TEST(TerminalOutput, FullWidthLineFillsEveryColumnAndTextAfterItStaysInPlace) {
  Rig rig;
  const std::string chars = "ＺＯＬＴ日本語メニュー";
  std::string line;
  for (int i = 0; i < 40; ++i) line += chars.substr((i % 11) * 2, 2);
  rig.screen.locate(1, 1);
  rig.screen.print(line);
  rig.screen.locate(2, 1);
  rig.screen.print("ＺＯＬＴ <<Version 3.06>>");
  const Frame& f = rig.present();
  EXPECT_TRUE(shows(rig.term, f));
  EXPECT_EQ(rig.term.width_at(1, 79), 2);
  EXPECT_EQ(rig.term.char_at(2, 10), static_cast<std::uint32_t>('<'));
}

TEST(TerminalOutput, ALargerTerminalShowsTheScreenCentredInTheColourAlongItsEdge) {
  Screen screen;
  screen.set_palette(9, 9, 9, 9);
  screen.fill_rectangle(0, 0, 639, 399, 9);
  screen.fill_rectangle(100, 100, 300, 200, 2);
  screen.locate(1, 1);
  screen.print("ＺＯＬＴ top left");
  screen.locate(25, 70);
  screen.print("bottom");
  screen.show_cursor(true);
  screen.locate(12, 40);
  VTermTerminal term(31, 101);
  TerminalState state;
  state.origin_row = origin_for(31, TEXT_ROWS);
  state.origin_col = origin_for(101, TEXT_COLS);
  EXPECT_EQ(state.origin_row, 3);
  EXPECT_EQ(state.origin_col, 10);
  const Frame f = capture_frame(screen);
  term.feed(render_frame(state, f, ColourDepth::direct));
  EXPECT_TRUE(shows(term, f, ColourDepth::direct, 3, 10));
  const Rgb grey = palette_rgb(screen.palette(9));
  for (int row : {1, 3, 29, 31})
    for (int col = 1; col <= 101; col += 10) EXPECT_EQ(term.bg_at(row, col), grey) << row << "," << col;
  for (int row = 4; row <= 28; ++row) {
    EXPECT_EQ(term.bg_at(row, 10), grey);
    EXPECT_EQ(term.bg_at(row, 91), grey);
  }
  EXPECT_EQ(term.cursor_row(), 15);
  EXPECT_EQ(term.cursor_col(), 50);

  // The colour along the edge changes (the saver's black): all is repainted
  // in it.
  screen.fill_rectangle(0, 0, 639, 399, 0);
  const Frame dark = capture_frame(screen);
  term.feed(render_frame(state, dark, ColourDepth::direct));
  EXPECT_TRUE(shows(term, dark, ColourDepth::direct, 3, 10));
  EXPECT_EQ(term.bg_at(1, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(term.bg_at(31, 101), (Rgb{0, 0, 0}));
}

TEST(TerminalOutput, TheSizeNoticeInsideTmuxSaysHowToMakeRoom) {
  VTermTerminal term;
  term.feed(size_notice(80, 24, true));
  std::string rows;
  for (int row = 1; row <= 6; ++row) {
    for (int col = 1; col <= 80; ++col) rows += term.char_at(row, col) < 0x80 && term.char_at(row, col) ? static_cast<char>(term.char_at(row, col)) : ' ';
    rows += '\n';
  }
  EXPECT_NE(rows.find("80x24"), std::string::npos) << rows;
  EXPECT_NE(rows.find("tmux set status off"), std::string::npos) << rows;
  EXPECT_EQ(size_notice(80, 24, false).find("tmux"), std::string::npos);
}

TEST(TerminalOutput, CharactersThatTerminalsDrawNarrowStillTakeTwoColumns) {
  Rig rig;
  rig.screen.locate(3, 1);
  rig.screen.print("☆設定 abc");
  rig.screen.locate(4, 1);
  rig.screen.print("→×○―│αΓ■x");
  const Frame& f = rig.present();
  EXPECT_TRUE(shows(rig.term, f));
  EXPECT_EQ(rig.term.char_at(3, 1), 0x2606u);   // ☆
  EXPECT_EQ(rig.term.width_at(3, 1), 1);        // drawn narrow by the emulator ...
  EXPECT_EQ(rig.term.char_at(3, 3), code_point_of("設"));   // ... yet the next character is in column 3
  EXPECT_EQ(rig.term.char_at(3, 8), static_cast<std::uint32_t>('a'));
  EXPECT_EQ(rig.term.char_at(4, 17), static_cast<std::uint32_t>('x'));

  // Replacing the narrow-drawn character leaves nothing of it behind.
  rig.screen.locate(3, 1);
  rig.screen.print("ab");
  EXPECT_TRUE(shows(rig.term, rig.present()));
  EXPECT_EQ(rig.term.char_at(3, 2), static_cast<std::uint32_t>('b'));
}

TEST(TerminalOutput, BackgroundComesFromTheShownPageThroughThePalette) {
  Rig rig;
  rig.screen.set_palette(13, 7, 7, 7);          // grey
  rig.screen.set_palette(8, 2, 4, 15);          // green 2, red 4, blue 15
  rig.screen.set_active_page(0);
  rig.screen.fill_rectangle(0, 0, 639, 399, 13);
  rig.screen.fill_rectangle(100, 100, 199, 149, 8);   // cells whose centre lies inside
  rig.screen.fill_rectangle(0, 384, 3, 399, 8);       // left of the centre of row 25, column 1
  rig.screen.set_active_page(1);
  rig.screen.fill_rectangle(0, 0, 639, 399, 2);
  rig.screen.set_active_page(0);
  rig.screen.locate(8, 14);
  rig.screen.print("X");
  const Frame& f = rig.present();
  EXPECT_TRUE(shows(rig.term, f));
  const Rgb grey{119, 119, 119}, blueish{68, 34, 255};
  EXPECT_EQ(rig.term.bg_at(1, 1), grey);
  EXPECT_EQ(rig.term.bg_at(8, 15), blueish);   // a cell all inside the rectangle
  EXPECT_EQ(rig.term.bg_at(7, 12), grey);      // a cell all outside it
  EXPECT_EQ(rig.term.bg_at(8, 14), blueish);   // under a character too
  EXPECT_EQ(rig.term.fg_at(8, 14), (Rgb{255, 255, 255}));
  // The corner cell x 96-103, y 96-111 holds the rectangle's corner from
  // (100, 100): its right half, mostly, in the rectangle's colour.
  EXPECT_EQ(rig.term.char_at(7, 13), 0x2590u);
  EXPECT_EQ(rig.term.fg_at(7, 13), blueish);
  EXPECT_EQ(rig.term.bg_at(7, 13), grey);
  // Half of a cell of each colour: its left half is the rectangle's.
  EXPECT_EQ(rig.term.char_at(25, 1), 0x2590u);
  EXPECT_EQ(rig.term.fg_at(25, 1), grey);
  EXPECT_EQ(rig.term.bg_at(25, 1), blueish);

  rig.screen.set_shown_page(1);                // the page on display counts, not the one drawn on
  EXPECT_TRUE(shows(rig.term, rig.present()));
  EXPECT_EQ(rig.term.bg_at(1, 1), (Rgb{255, 0, 0}));
}

TEST(TerminalOutput, BlankCellsOfSeveralColoursShowMarksInTheirTwoMainColours) {
  // Each case draws into the cell at row 2, column 2 (x 8-15, y 16-31) over
  // colour 1 (the shapes themselves: cell_marks_test.cpp).
  struct Case {
    const char* what;
    std::function<void(Screen&)> draw;
    std::uint32_t mark;   // 0: none
    int fore, back;       // colour numbers of the mark and the background
  };
  const std::vector<Case> cases = {
      {"one colour", [](Screen& s) { s.fill_rectangle(8, 16, 15, 31, 5); }, 0, 0, 5},
      {"a box edge: the right three pixels", [](Screen& s) { s.fill_rectangle(13, 16, 15, 31, 7); }, 0x2595, 7, 1},
      {"a frame and a fill beside it",
       [](Screen& s) {
         s.line(13, 16, 13, 31, 7);
         s.fill_rectangle(14, 16, 15, 31, 8);
       },
       0x2595, 8, 1},
      {"the lower right quadrant", [](Screen& s) { s.fill_rectangle(12, 24, 15, 31, 4); }, 0x2597, 4, 1},
      {"three quadrants of one colour: the fourth is the mark", [](Screen& s) {
         s.fill_rectangle(8, 16, 15, 31, 6);
         s.fill_rectangle(8, 16, 11, 23, 1);
       }, 0x2598, 1, 6},
      {"a thin line along the top", [](Screen& s) { s.line(8, 16, 15, 16, 2); }, 0x2594, 2, 1},
      {"a thin line along the bottom", [](Screen& s) { s.line(8, 31, 15, 31, 2); }, 0x2581, 2, 1},
      {"a thin diagonal", [](Screen& s) { s.line(8, 16, 15, 31, 3); }, 0x2800 + 0x01 + 0x02 + 0x20 + 0x80, 3, 1},
      {"two line colours: the more frequent draws", [](Screen& s) {
         s.line(8, 16, 15, 16, 2);
         s.line(8, 17, 15, 17, 2);
         s.line(8, 31, 11, 31, 6);
       }, 0x2594, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig;
    rig.screen.fill_rectangle(0, 0, 639, 399, 1);
    c.draw(rig.screen);
    const Frame& f = rig.present();
    EXPECT_TRUE(shows(rig.term, f));
    const FrameCell& cell = f.at(2, 2);
    EXPECT_EQ(cell.mark, c.mark);
    if (c.mark != 0) {
      EXPECT_EQ(cell.mark_rgb, palette_rgb(rig.screen.palette(c.fore)));
    }
    EXPECT_EQ(cell.back, palette_rgb(rig.screen.palette(c.back)));
    EXPECT_EQ(f.at(2, 1).mark, 0u);   // the cells around keep one colour
    EXPECT_EQ(f.at(2, 3).mark, 0u);
  }

  // A character keeps its cell: the background is its centre pixel.
  Rig rig;
  rig.screen.line(8, 16, 15, 31, 3);
  rig.screen.locate(2, 2);
  rig.screen.print("A");
  const Frame& f = rig.present();
  EXPECT_EQ(f.at(2, 2).mark, 0u);
  EXPECT_EQ(rig.term.char_at(2, 2), static_cast<std::uint32_t>('A'));
}

TEST(TerminalOutput, AThinLineAcrossTheScreenLeavesNoCellItCrossesBlank) {
  Rig rig;
  rig.screen.line(3, 5, 630, 390, 6);
  rig.screen.line(600, 10, 20, 300, 2);
  const Frame& f = rig.present();
  EXPECT_TRUE(shows(rig.term, f));
  for (int row = 1; row <= TEXT_ROWS; ++row) {
    for (int col = 1; col <= TEXT_COLS; ++col) {
      bool drawn = false;
      for (int y = 16 * (row - 1); y < 16 * row; ++y)
        for (int x = 8 * (col - 1); x < 8 * col; ++x) drawn = drawn || rig.screen.pixel(0, x, y) != 0;
      ASSERT_EQ(rig.term.blank_at(row, col), !drawn) << "row " << row << ", column " << col;
    }
  }
  // Moving the line repaints only the cells that changed.
  rig.screen.line(600, 10, 20, 300, 0);
  rig.present();
  EXPECT_TRUE(shows(rig.term, rig.next));
  EXPECT_LT(rig.last.size(), 80u * 40u);
}

TEST(TerminalOutput, TwoHundredFiftySixColoursWhenTheTerminalHasNoDirectColour) {
  EXPECT_EQ(colour_depth_from("truecolor"), ColourDepth::direct);
  EXPECT_EQ(colour_depth_from("24bit"), ColourDepth::direct);
  EXPECT_EQ(colour_depth_from(nullptr), ColourDepth::indexed256);
  EXPECT_EQ(colour_depth_from("yes"), ColourDepth::indexed256);

  Rig rig;
  rig.depth = ColourDepth::indexed256;
  rig.screen.set_palette(13, 7, 7, 7);
  rig.screen.fill_rectangle(0, 0, 639, 399, 13);
  rig.screen.fill_rectangle(0, 0, 7, 15, 4);    // green at full level: a corner of the colour cube
  rig.screen.set_text_colour(6);
  rig.screen.print("Y");
  rig.present();
  EXPECT_EQ(rig.last.find("48;2;"), std::string::npos);
  EXPECT_EQ(rig.term.bg_at(1, 1), (Rgb{0, 255, 0}));
  EXPECT_EQ(rig.term.fg_at(1, 1), (Rgb{255, 255, 0}));
  EXPECT_EQ(rig.term.bg_at(1, 2), (Rgb{118, 118, 118}));   // the nearest grey of the ramp
}

TEST(TerminalOutput, ARepaintWritesOnlyTheChangedCells) {
  Rig rig;
  rig.screen.fill_rectangle(0, 0, 639, 399, 13);
  rig.screen.locate(1, 1);
  rig.screen.print("ＺＯＬＴ <<Version 3.06>>   12:00:00");
  rig.present();
  EXPECT_EQ(render_frame(rig.state, rig.next, rig.depth), "");   // nothing changed, nothing written

  // Something written behind the renderer's back must survive a repaint
  // that does not concern it.
  rig.term.feed("\x1b[10;10HZ");
  rig.screen.locate(1, 35);
  rig.screen.print("1");
  const Frame& f = rig.present();
  EXPECT_LE(rig.last.size(), 40u);
  EXPECT_EQ(rig.term.char_at(1, 35), static_cast<std::uint32_t>('1'));
  EXPECT_EQ(rig.term.char_at(10, 10), static_cast<std::uint32_t>('Z'));
  rig.term.feed("\x1b[10;10H ");
  EXPECT_TRUE(shows(rig.term, f));

  // Changing one half of a double-byte character rewrites the character.
  rig.screen.locate(1, 2);
  rig.screen.print("x");
  EXPECT_TRUE(shows(rig.term, rig.present()));
  EXPECT_EQ(rig.term.char_at(1, 2), static_cast<std::uint32_t>('x'));
}

TEST(TerminalOutput, CursorShownHiddenAndShapedByItsScanLines) {
  Rig rig;
  rig.present();
  EXPECT_FALSE(rig.term.cursor_visible);

  rig.screen.set_cursor_shape(13, 15);   // insert
  rig.screen.show_cursor(true);
  rig.screen.locate(3, 7);
  rig.present();
  EXPECT_TRUE(rig.term.cursor_visible);
  EXPECT_EQ(rig.term.cursor_shape, VTERM_PROP_CURSORSHAPE_UNDERLINE);
  EXPECT_EQ(rig.term.cursor_row(), 3);
  EXPECT_EQ(rig.term.cursor_col(), 7);

  rig.screen.set_cursor_shape(0, 15);    // overwrite
  rig.screen.print("ab");                // the cursor moves on with the text
  rig.present();
  EXPECT_EQ(rig.term.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);
  EXPECT_EQ(rig.term.cursor_col(), 9);

  rig.screen.show_cursor(false);
  rig.present();
  EXPECT_FALSE(rig.term.cursor_visible);
}

TEST(TerminalOutput, EveryIncrementalRepaintShowsTheModel) {
  // Random edits of text (narrow, wide and narrow-drawn double-byte
  // characters overwriting each other), colours and graphics; after each
  // frame the terminal must show the model exactly.
  const std::vector<std::string> pieces = {"a", "Z9", " ", "日本", "☆", "→", "ｱｲ", "■□", "―", "×", "設定", "  ", "ＡＢＣ"};
  for (ColourDepth depth : {ColourDepth::direct, ColourDepth::indexed256}) {
    Rig rig;
    rig.depth = depth;
    std::mt19937 random(1234);
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    for (int step = 0; step < 60; ++step) {
      for (int edit = pick(1, 12); edit > 0; --edit) {
        switch (pick(0, 5)) {
          case 0:
            rig.screen.fill_rectangle(pick(0, 639), pick(0, 399), pick(0, 639), pick(0, 399), pick(0, 15));
            break;
          case 1:
            rig.screen.set_palette(pick(0, 15), pick(0, 15), pick(0, 15), pick(0, 15));
            break;
          default:
            rig.screen.locate(pick(1, 25), pick(1, 80));
            rig.screen.set_text_colour(pick(0, 7));
            rig.screen.print(pieces[pick(0, static_cast<int>(pieces.size()) - 1)]);
        }
      }
      if (step == 30) rig.screen.set_shown_page(1);
      ASSERT_TRUE(shows(rig.term, rig.present(), depth)) << "step " << step;
    }
  }
}

TEST(TerminalOutput, FullScreenIsEnteredAndLeftCompletely) {
  VTermTerminal t;
  t.feed(enter_full_screen_sequence());
  EXPECT_TRUE(t.alternate_screen);
  EXPECT_FALSE(t.cursor_visible);
  t.feed("\x1b[2 q");
  t.feed(leave_full_screen_sequence());
  EXPECT_FALSE(t.alternate_screen);
  EXPECT_TRUE(t.cursor_visible);
  EXPECT_EQ(t.cursor_shape, VTERM_PROP_CURSORSHAPE_BLOCK);   // the terminal's default shape again
}

#endif  // ZOLT_HAVE_VTERM

TEST(TerminalOutput, ConsoleTextShowsControlsInsteadOfObeyingThem) {
  struct Case { std::string sjis, utf8; };
  const std::vector<Case> cases = {
      {"ZOLT_EXE.EXE が見つかりません\r\n", u8s(u8"ZOLT_EXE.EXE が見つかりません\r\n")},
      {"A\x1b[2JB\x1b]0;t\a", "A^[[2JB^[]0;t^G"},   // a title or a clear, shown
      {"tab\there\n", "tab\there\n"},
      {"x\ry\bz\r\n", "x^My^Hz\r\n"},          // a lone CR would overwrite the line
      {"x\x7f\x01y", "x^?^Ay"},
      {"\x80\x9b", u8s(u8"\uFFFD\uFFFD")},         // C1 controls and broken bytes
      {"ｱｲｳ表", u8s(u8"ｱｲｳ表")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(console_text(c.sjis), c.utf8);
  }
  // In Shift-JIS the same controls are shown; the text stays Shift-JIS.
  EXPECT_EQ(console_text("表\x1b]0;t\x07\x80\r\n", true), "表^[]0;t^G?\r\n");
}

TEST(ConsoleText, QuotedNamesStayOnOneLine) {
  EXPECT_EQ(visible_controls("a\r\nb\tc\x1b[2J表"), "a^M^Jb^Ic^[[2J表");
  EXPECT_EQ(visible_controls("\x81\n\x81"), "\x81^J\x81");   // a lead byte never hides a control
  EXPECT_EQ(visible_utf8("C=/x\n\x1b]0;pwn\x07\xc2\x9b\xff" + u8s(u8"日本")),
            "C=/x^J^[]0;pwn^G" + u8s(u8"\uFFFD\uFFFD日本"));
}

}  // namespace
}  // namespace zolt::terminal
