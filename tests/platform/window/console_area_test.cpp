// The console area of the window: the text of outside programs.
#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "platform/window/console_area.h"

namespace zolt::window {
namespace {

TEST(WindowConsole, TextScrollsAndBackspaceTakesAWholeCharacter) {
  ConsoleArea console;
  for (int i = 1; i <= 30; ++i) console.write("line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n"));
  console.write("全角ab\x08\x08\x08X");
  console.set_notice("notice");
  Screen s;
  console.draw(s);
  // 24 rows of text: lines 8 to 30 and the line being typed.
  EXPECT_EQ(s.row_text(1).substr(0, 7), "line 8 ");
  EXPECT_EQ(s.row_text(23).substr(0, 8), "line 30 ");
  EXPECT_EQ(s.row_text(24).substr(0, 4), "全X ");
  EXPECT_EQ(s.row_text(25).substr(0, 6), "notice");
  EXPECT_EQ(s.cell(25, 1).colour, 6);

  // A line longer than the screen goes on on the next row.
  ConsoleArea wide;
  wide.write(std::string(85, 'w'));
  Screen t;
  wide.draw(t);
  EXPECT_EQ(t.row_text(1), std::string(80, 'w'));
  EXPECT_EQ(t.row_text(2).substr(0, 6), "wwwww ");
}

}  // namespace
}  // namespace zolt::window
