// The exit confirmation: its window, the two answers, and every other key
// ignored.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/program/main_menu_fixture.h"
#include "menu/screens/info/confirm_exit.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

using ConfirmExit = MainMenuTest;

TEST_F(ConfirmExit, AnswersOnlyReturnAndEscape) {
  const struct {
    std::vector<std::string> keys;
    int result;
  } cases[] = {
      {{KEY_RETURN}, 1},
      {{KEY_ESC}, 0},
      {{" ", KEY_UP, KEY_DOWN, "y", "N", KEY_TAB, "　", KEY_RETURN}, 1},
      {{KEY_LEFT, KEY_F1, "\x0a", KEY_ESC, KEY_RETURN}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.size());
    for (const auto& k : c.keys) key(k);
    EXPECT_EQ(confirm_exit(state()), c.result);
    EXPECT_EQ(front().keys_left(), c.keys.back() == KEY_RETURN && c.result == 0 ? 1u : 0u);
    // The text of the window is gone, the text colour is 7.
    for (int row = 9; row <= 14; ++row) EXPECT_EQ(text_at(row, 20, 41), std::string(41, ' ')) << row;
    EXPECT_EQ(screen().text_colour(), 7);
    while (front().keys_left() > 0) wait_key(state());
  }
  EXPECT_TRUE(front().tones.empty());
}

TEST_F(ConfirmExit, WindowStaysOpenWhileOtherKeysArrive) {
  key(" ");
  key(KEY_RIGHT);
  front().set_idle_limit_ms(1000);
  EXPECT_THROW(confirm_exit(state()), HeadlessStall);
  EXPECT_EQ(text_at(9, 20, 20), "☆ＺＯＬＴの終了確認");
  EXPECT_EQ(colour_at(9, 20), state().colours.colour_title);
  EXPECT_EQ(text_at(12, 22, 32), "ＺＯＬＴを終了してもいいですか？");
  EXPECT_EQ(colour_at(12, 22), 7);
  EXPECT_EQ(text_at(14, 22, 34), "[終了：リターン　／　中止：ＥＳＣ]");
  EXPECT_EQ(colour_at(14, 22), state().colours.colour_emphasis);
  EXPECT_EQ(cell_pixel(0, 11, 40), WINDOW_FILL);
}

}  // namespace
}  // namespace zolt::testing_main_menu
