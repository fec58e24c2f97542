// The timed-launch settings dialog.
#include <string>

#include <gtest/gtest.h>

#include "menu/screens/settings/settings_fixture.h"
#include "menu/screens/settings/timed_launch_settings.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

class TimedLaunchSettings : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    set_entry(1, 2, "FIRST ENTRY");
    set_entry(100, 1, "ＬＡＳＴ　ＥＮＴＲＹ");
  }
  std::string caret_row() { return text_at(11, 30, 5); }
  std::string application() { return text_at(16, 18, 44); }
  static std::string title(const std::string& name) { return "起 動アプリ|" + name + std::string(32 - name.size(), ' '); }
};

TEST_F(TimedLaunchSettings, OpensOnTheDefault) {
  run_until_waiting(timed_launch_settings);
  EXPECT_EQ(text_at(8, 15, 20), "☆時間指定起動の設定");
  EXPECT_EQ(colour_at(8, 15), state().colours.colour_title);
  EXPECT_EQ(text_at(18, 26, 40), "[ESC]:ｷｬﾝｾﾙ終了 / [管理番号]で[RET]:登録");
  EXPECT_EQ(text_at(10, 18, 17), "起 動 時 間>00:00");
  EXPECT_EQ(colour_at(10, 18), 3);
  EXPECT_EQ(text_at(12, 18, 13), "ページ番 号|1");
  EXPECT_EQ(text_at(14, 18, 13), "管 理 番 号|1");
  EXPECT_EQ(colour_at(14, 18), 7);
  EXPECT_EQ(caret_row(), "^    ");
  EXPECT_EQ(application(), title("FIRST ENTRY"));
}

TEST_F(TimedLaunchSettings, TimeDigitsAndTheCaret) {
  // 2 3 5 9 gives 23:59 and the caret returns to the first hour digit.
  keys({"2", "3", "5", "9"});
  run_until_waiting(timed_launch_settings);
  EXPECT_EQ(text_at(10, 30, 5), "23:59");
  EXPECT_EQ(caret_row(), "^    ");

  const struct {
    std::vector<std::string> keys;
    std::string caret;
  } carets[] = {{{"2"}, " ^   "}, {{"2", "3"}, "   ^ "}, {{"2", "3", "5"}, "    ^"},
                {{KEY_LEFT}, "    ^"}, {{KEY_RIGHT, KEY_RIGHT}, "   ^ "}, {{KEY_LEFT, KEY_RIGHT, KEY_RIGHT}, " ^   "}};
  for (const auto& c : carets) {
    TearDown();
    SetUp();
    keys(c.keys);
    run_until_waiting(timed_launch_settings);
    EXPECT_EQ(caret_row(), c.caret) << c.keys.size();
  }

  // A fifth digit overwrites the first hour digit; any digits are taken,
  // 99:99 too.
  TearDown();
  SetUp();
  keys({"2", "3", "5", "9", "1", KEY_RETURN, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(timed_launch_settings(state()), 1);
  EXPECT_EQ(state().settings.timedLaunch, "13:5911");
  TearDown();
  SetUp();
  keys({"9", "9", "9", "9", KEY_RETURN, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(timed_launch_settings(state()), 1);
  EXPECT_EQ(state().settings.timedLaunch, "99:9911");
  expect_window_closed(15, 8, 65, 18);
}

TEST_F(TimedLaunchSettings, PageAndNumberZeroNameEntry100) {
  keys({KEY_DOWN, "0", KEY_DOWN, "0"});
  run_until_waiting(timed_launch_settings);
  EXPECT_EQ(application(), title("ＬＡＳＴ　ＥＮＴＲＹ"));
  EXPECT_EQ(text_at(12, 18, 13), "ページ番 号|0");
  EXPECT_EQ(text_at(14, 18, 13), "管 理 番 号>0");
  EXPECT_EQ(caret_row(), "     ");

  // An empty entry shows blanks; the line follows every change.
  TearDown();
  SetUp();
  keys({KEY_DOWN, "3", KEY_DOWN, "7"});
  run_until_waiting(timed_launch_settings);
  EXPECT_EQ(application(), title(""));
}

TEST_F(TimedLaunchSettings, EscapeChangesNothingAndReturnMovesDown) {
  keys({"1", "2", KEY_RETURN, "5", KEY_RETURN, "4", KEY_ESC});
  EXPECT_EQ(timed_launch_settings(state()), 0);
  EXPECT_EQ(state().settings.timedLaunch, "00:0011");
  expect_window_closed(15, 8, 65, 18);

  // UP from item 1 goes to item 3; RETURN there writes.
  TearDown();
  SetUp();
  keys({"1", "2", KEY_UP, "4", KEY_UP, "5", KEY_DOWN, KEY_RETURN});
  EXPECT_EQ(timed_launch_settings(state()), 1);
  EXPECT_EQ(state().settings.timedLaunch, "12:0054");
}

TEST_F(TimedLaunchSettings, DamagedValuesAreCompleted) {
  const struct {
    std::string stored, written;
  } cases[] = {{"", "00:0011"}, {"12;3", "12:3011"}, {"12:3456789", "12:3456"}, {"1\x01:00あ", "10:0011"}};
  for (const auto& c : cases) {
    TearDown();
    SetUp();
    state().settings.timedLaunch = c.stored;
    keys({KEY_UP, KEY_RETURN});
    EXPECT_EQ(timed_launch_settings(state()), 1);
    EXPECT_EQ(state().settings.timedLaunch, c.written) << c.stored;
  }
}

}  // namespace
}  // namespace zolt::testing_main_menu
