// The external command settings dialog.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/screens/settings/external_command_settings.h"
#include "menu/screens/settings/settings_fixture.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

class ExternalCommandSettings : public SettingsDialogTest {
 protected:
  std::string line_of_slot(int n) { return field_at(n + 4, 28, 30); }
  int current_slot() {
    int found = 0;
    for (int n = 1; n <= 10; ++n) {
      const std::string marker = text_at(n + 4, 27, 1);
      if (marker == ">") {
        EXPECT_EQ(found, 0);
        found = n;
        EXPECT_EQ(colour_at(n + 4, 19), 3);
      } else {
        EXPECT_EQ(marker, "|") << "slot " << n;
      }
    }
    return found;
  }
};

TEST_F(ExternalCommandSettings, OpensWithTheDefaultsAndTheMacroReminder) {
  run_until_waiting(external_command_settings);
  EXPECT_EQ(text_at(3, 15, 18), "☆外部コマンド設定");
  EXPECT_EQ(colour_at(3, 15), state().colours.colour_title);
  EXPECT_EQ(text_at(23, 26, 40), "[ESC]:ｷｬﾝｾﾙ終了 / [外部・０]で[RET]:登録");
  EXPECT_EQ(colour_at(23, 26), state().colours.colour_guide);
  const std::vector<std::string> labels = {"外部・１", "外部・２", "外部・３", "外部・４", "外部・５",
                                           "外部・６", "外部・７", "外部・８", "外部・９", "外部・０"};
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(text_at(n + 4, 19, 8), labels[static_cast<std::size_t>(n - 1)]);
  EXPECT_EQ(line_of_slot(1), "$$E1 $$A");
  EXPECT_EQ(line_of_slot(2), "$$E1 $$C");
  for (int n = 3; n <= 10; ++n) EXPECT_EQ(line_of_slot(n), "") << "slot " << n;
  EXPECT_EQ(current_slot(), 1);
  const std::string first = "$$A :選択されているアプリの[AUTOEXEC]のフルパス";
  const std::string last = "$$F :ファイラ（ファイル操作）";
  EXPECT_EQ(text_at(16, 17, static_cast<int>(first.size())), first);
  EXPECT_EQ(text_at(21, 17, static_cast<int>(last.size())), last);
  EXPECT_EQ(colour_at(21, 17), 7);
  EXPECT_EQ(text_at(25, 1, 80), std::string(80, ' '));
}

TEST_F(ExternalCommandSettings, EscapeAfterEditsChangesNothing) {
  const auto before = state().settings.externalCommands;
  type("X");
  keys({KEY_DOWN});
  type("Y");
  keys({KEY_UP, KEY_UP});   // slot 10
  type("Z");
  keys({KEY_ESC});
  EXPECT_EQ(external_command_settings(state()), 0);
  EXPECT_EQ(state().settings.externalCommands, before);
  expect_window_closed(15, 3, 65, 23);
}

TEST_F(ExternalCommandSettings, OnlyReturnOnTheLastSlotWrites) {
  // RETURN on slots 1 to 9 moves down; UP on slot 1 wraps to slot 10 and
  // DOWN on slot 10 back to slot 1.
  keys({KEY_RETURN, KEY_RETURN, KEY_UP, KEY_UP, KEY_UP, KEY_DOWN});
  run_until_waiting(external_command_settings);
  EXPECT_EQ(current_slot(), 1);

  TearDown();
  SetUp();
  keys({KEY_DOWN, KEY_DOWN});
  type("   TYPE $$A");                  // slot 3: leading blanks
  keys({KEY_RETURN});
  type(std::string(40, 'c'));          // slot 4: longer than the field
  for (int n = 4; n <= 10; ++n) keys({KEY_RETURN});
  EXPECT_EQ(external_command_settings(state()), 1);
  const auto& c = state().settings.externalCommands;
  EXPECT_EQ(c[0], "$$E1 $$A");
  EXPECT_EQ(c[2], "TYPE $$A");
  EXPECT_EQ(c[3], std::string(30, 'c'));
  EXPECT_EQ(c[9], "");
  expect_window_closed(15, 3, 65, 23);
}

TEST_F(ExternalCommandSettings, RollUpRestoresTheSlotAndStaysInIt) {
  keys({KEY_DOWN});
  type("NEW");
  keys({KEY_ROLL_UP});
  run_until_waiting(external_command_settings);
  EXPECT_EQ(line_of_slot(2), "$$E1 $$C");
  EXPECT_EQ(colour_at(6, 28), 3);
  EXPECT_EQ(screen().cursor_row(), 6);
  EXPECT_EQ(current_slot(), 2);
}

}  // namespace
}  // namespace zolt::testing_main_menu
