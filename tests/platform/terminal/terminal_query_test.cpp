// The start-up query's answers taken out of what the terminal sends, and
// the plan that follows from them.
#include "platform/terminal/terminal_query.h"

#include <gtest/gtest.h>

#include <string>

namespace zolt::terminal {
namespace {

TEST(TerminalQuery, AnswersAreTakenOutAndKeysStayInOrder) {
  struct Case {
    const char* what;
    std::string input;
    std::string keys, rest;
    bool complete, sixel, kitty;
  };
  const Case cases[] = {
      {"xterm -ti vt340", "\x1bP>|XTerm(379)\x1b\\\x1b[?63;1;2;4;6;9;15;22c", "", "", true, true, false},
      {"tmux: no sixel", "\x1b[?1;2c", "", "", true, false, false},
      {"kitty", "\x1b_Gi=31;OK\x1b\\\x1b[?62;c", "", "", true, false, true},
      {"a kitty error is no kitty", "\x1b_Gi=31;ENOTSUPPORTED:x\x1b\\\x1b[?62c", "", "", true, false, false},
      {"keys around the answers", "a\x1b[6;16;8tb\x1b[Ac\x1b[?62;4c", "ab\x1b[Ac", "", true, true, false},
      {"an answer cut short waits", "x\x1b[?62;", "x", "\x1b[?62;", false, false, false},
      {"a lone ESC waits too", "\x1b", "", "\x1b", false, false, false},
      {"a key that looks like an answer's start", "\x1b[1;2A", "\x1b[1;2A", "", false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string input = c.input, keys;
    TerminalReport r;
    take_replies(input, r, keys);
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(input, c.rest);
    EXPECT_EQ(r.complete, c.complete);
    EXPECT_EQ(r.sixel, c.sixel);
    EXPECT_EQ(r.kitty, c.kitty);
  }
  TerminalReport r;
  std::string input = "\x1b[6;20;10t\x1b[4;500;800t\x1b[?1;0;16S\x1b[?2;0;1000;1000S\x1bP>|XTerm(379)\x1b\\", keys;
  take_replies(input, r, keys);
  EXPECT_EQ(keys, "");
  EXPECT_EQ(r.cell_w, 10);
  EXPECT_EQ(r.cell_h, 20);
  EXPECT_EQ(r.text_w, 800);
  EXPECT_EQ(r.colour_registers, 16);
  EXPECT_EQ(r.max_w, 1000);
  EXPECT_TRUE(r.xterm);
}

TEST(TerminalQuery, ThePlanNeedsTheCellsToCoverThePictureAndScalesByAWholeNumber) {
  const auto plan = [](GraphicsChoice c, const TerminalReport& r, int cols = 80, int rows = 25) {
    return plan_graphics(c, r, cols, rows, 0, 0);
  };
  TerminalReport sixel;
  sixel.complete = sixel.sixel = true;
  EXPECT_EQ(plan(GraphicsChoice::automatic, sixel).kind, Graphics::none);   // no size told
  sixel.cell_w = 8;
  sixel.cell_h = 16;
  EXPECT_EQ(plan(GraphicsChoice::automatic, sixel).kind, Graphics::sixel);
  EXPECT_EQ(plan(GraphicsChoice::automatic, sixel).scale, 1);
  EXPECT_EQ(plan(GraphicsChoice::automatic, sixel, 79, 25).kind, Graphics::none);   // too small
  sixel.cell_w = 7;   // 560 pixels across: cells
  EXPECT_EQ(plan(GraphicsChoice::automatic, sixel).kind, Graphics::none);
  sixel.cell_w = 17;
  sixel.cell_h = 35;
  EXPECT_EQ(plan(GraphicsChoice::automatic, sixel).scale, 2);
  sixel.max_w = sixel.max_h = 1000;   // xterm's largest image: scale 1 fits
  EXPECT_EQ(plan(GraphicsChoice::automatic, sixel).scale, 1);
  EXPECT_EQ(plan(GraphicsChoice::cells, sixel).kind, Graphics::none);

  // xterm draws no sixel row that begins below the top of its last text
  // row: 25 rows of 16 pixels leave the picture's last ten rows out, 17
  // pixels or a 26th row hold them.
  TerminalReport xterm = sixel;
  xterm.cell_w = 8;
  xterm.cell_h = 16;
  xterm.xterm = true;
  EXPECT_EQ(plan(GraphicsChoice::automatic, xterm).kind, Graphics::none);
  EXPECT_EQ(plan(GraphicsChoice::automatic, xterm, 80, 26).kind, Graphics::sixel);
  xterm.cell_h = 17;   // the picture from pixel row 12: its last sixel row from 408, the last text row's top
  EXPECT_EQ(plan(GraphicsChoice::automatic, xterm).kind, Graphics::sixel);
  xterm.max_w = xterm.max_h = 2000;
  xterm.cell_w = 16;   // room for scale 2, which would reach to the screen's last pixel row: scale 1
  xterm.cell_h = 32;
  EXPECT_EQ(plan(GraphicsChoice::automatic, xterm).scale, 1);
  xterm.xterm = false;   // other terminals draw to their last pixel row
  EXPECT_EQ(plan(GraphicsChoice::automatic, xterm).scale, 2);
  xterm.cell_w = 8;
  xterm.cell_h = 16;
  EXPECT_EQ(plan(GraphicsChoice::automatic, xterm).kind, Graphics::sixel);

  TerminalReport silent;
  EXPECT_EQ(plan(GraphicsChoice::automatic, silent).kind, Graphics::none);
  EXPECT_EQ(plan(GraphicsChoice::kitty, silent).kind, Graphics::kitty);   // asked for by name
  EXPECT_EQ(plan(GraphicsChoice::kitty, silent).cell_w, 8);
  TerminalReport text_area;
  text_area.kitty = true;
  text_area.text_w = 1600;
  text_area.text_h = 1000;
  EXPECT_EQ(plan(GraphicsChoice::automatic, text_area, 100, 50).kind, Graphics::kitty);
  EXPECT_EQ(plan(GraphicsChoice::automatic, text_area, 100, 50).scale, 1);   // cells of 16 x 20: 1280 x 500

  bool known = false;
  EXPECT_EQ(graphics_choice_from("sixel", known), GraphicsChoice::sixel);
  EXPECT_TRUE(known);
  EXPECT_EQ(graphics_choice_from(nullptr, known), GraphicsChoice::automatic);
  EXPECT_EQ(graphics_choice_from("pictures", known), GraphicsChoice::automatic);
  EXPECT_FALSE(known);
}

}  // namespace
}  // namespace zolt::terminal
