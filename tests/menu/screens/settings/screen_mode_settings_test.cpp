// The screen mode settings dialog.
#include <string>

#include <gtest/gtest.h>

#include "menu/screens/settings/screen_mode_settings.h"
#include "menu/screens/settings/settings_fixture.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

class ScreenModeSettings : public SettingsDialogTest {
 protected:
  std::string mode_line() { return text_at(9, 19, 25); }
  std::string colour_line() { return text_at(11, 19, 13); }
};

TEST_F(ScreenModeSettings, OpensWithTheDefaults) {
  run_until_waiting(screen_mode_settings);
  EXPECT_EQ(text_at(7, 15, 16), "☆画面モード設定");
  EXPECT_EQ(colour_at(7, 15), state().colours.colour_title);
  EXPECT_EQ(text_at(13, 24, 42), "[ESC]:ｷｬﾝｾﾙ終了 / [選択ｳｨﾝﾄﾞｳ]で[RET]:登録");
  EXPECT_EQ(mode_line(), "画面モード>カラーモード　");
  EXPECT_EQ(colour_at(9, 19), 3);
  EXPECT_EQ(colour_line(), "選択ｳｨﾝﾄﾞｳ|8 ");
  EXPECT_EQ(colour_at(11, 19), 7);
}

TEST_F(ScreenModeSettings, TheModeTogglesAndReturnMovesOn) {
  const struct {
    std::vector<std::string> keys;
    std::string mode;
  } cases[] = {{{KEY_LEFT}, "モノクロモード"},
               {{KEY_RIGHT}, "モノクロモード"},
               {{" "}, "モノクロモード"},
               {{"　"}, "モノクロモード"},
               {{KEY_LEFT, " "}, "カラーモード　"},
               {{"x", KEY_TAB, KEY_F1, KEY_HOME_CLR}, "カラーモード　"}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    keys(c.keys);
    run_until_waiting(screen_mode_settings);
    EXPECT_EQ(mode_line(), "画面モード>" + c.mode) << c.keys.size();
  }

  // RETURN on item 1 moves to item 2 without writing; UP and DOWN alternate.
  TearDown();
  SetUp();
  keys({KEY_RIGHT, KEY_RETURN});
  run_until_waiting(screen_mode_settings);
  EXPECT_EQ(mode_line(), "画面モード|モノクロモード");
  EXPECT_EQ(text_at(11, 29, 1), ">");
  EXPECT_EQ(colour_at(11, 30), 3);
  EXPECT_EQ(state().settings.monochrome, 0);
  for (const auto& [moves, on_first] : {std::pair{1, false}, std::pair{2, true}, std::pair{3, false}}) {
    TearDown();
    SetUp();
    for (int i = 0; i < moves; ++i) key(i % 2 == 0 ? KEY_DOWN : KEY_UP);
    run_until_waiting(screen_mode_settings);
    EXPECT_EQ(text_at(9, 29, 1), on_first ? ">" : "|") << moves;
    EXPECT_EQ(text_at(11, 29, 1), on_first ? "|" : ">") << moves;
  }
}

TEST_F(ScreenModeSettings, SelectionColourIsTakenModulo16) {
  const struct {
    std::string typed;
    int colour;
  } cases[] = {{"15", 15}, {"16", 0}, {"99", 3}, {"-1", 15}, {"ab", 0}, {"7", 7}, {"", 0}, {"1.", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (bool confirm : {false, true}) {
      TearDown();
      SetUp();
      keys({KEY_DOWN, KEY_DEL});
      type(c.typed);
      if (!confirm) {
        // Shown at once as the number it became, over both columns.
        keys({KEY_UP});
        run_until_waiting(screen_mode_settings);
        EXPECT_EQ(colour_line(), "選択ｳｨﾝﾄﾞｳ|" + sjis::pad(std::to_string(c.colour), 2));
      } else {
        keys({KEY_LEFT, KEY_RETURN});   // LEFT is a field key on item 2
        EXPECT_EQ(screen_mode_settings(state()), 1);
        EXPECT_EQ(state().settings.selectionColour, c.colour);
        EXPECT_EQ(state().settings.monochrome, 0);
      }
    }
  }
}

TEST_F(ScreenModeSettings, EscapeChangesNothingButReturnsOne) {
  for (bool on_second : {false, true}) {
    TearDown();
    SetUp();
    keys({KEY_RIGHT, KEY_DOWN, KEY_DEL, "5"});
    if (!on_second) keys({KEY_UP});
    keys({KEY_ESC});
    EXPECT_EQ(screen_mode_settings(state()), 1);
    EXPECT_EQ(state().settings.monochrome, 0);
    EXPECT_EQ(state().settings.selectionColour, 8);
    expect_window_closed(15, 7, 65, 13);
  }
  // RETURN on item 2 writes both.
  TearDown();
  SetUp();
  keys({KEY_RIGHT, KEY_DOWN, KEY_DEL, "2", KEY_RETURN});
  EXPECT_EQ(screen_mode_settings(state()), 1);
  EXPECT_EQ(state().settings.monochrome, 1);
  EXPECT_EQ(state().settings.selectionColour, 2);
}

}  // namespace
}  // namespace zolt::testing_main_menu
