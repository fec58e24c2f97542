// The environment settings dialog.
#include <stdlib.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/screens/settings/environment_settings.h"
#include "menu/screens/settings/settings_fixture.h"
#include "menu/ui/keys.h"
#include "platform/sjis.h"

namespace zolt::testing_main_menu {
namespace {

class EnvironmentSettings : public SettingsDialogTest {
 protected:
  int row_of_item(int i) { return 2 * i + 6; }
  std::string value_of_item(int i) { return field_at(row_of_item(i), 31, 30); }
  // The item marked as current: its label in colour 3 and ">" after it.
  int current_item() {
    int found = 0;
    for (int i = 1; i <= 7; ++i) {
      if (text_at(row_of_item(i), 30, 1) == ">") {
        EXPECT_EQ(found, 0);
        found = i;
        EXPECT_EQ(colour_at(row_of_item(i), 18), 3);
      } else {
        EXPECT_EQ(text_at(row_of_item(i), 30, 1), "|") << "item " << i;
        EXPECT_EQ(colour_at(row_of_item(i), 18), 7) << "item " << i;
      }
    }
    return found;
  }
};

TEST_F(EnvironmentSettings, OpensOnTheFirstItemWithTheSettings) {
  state().settings.filer = "FD";
  state().settings.otherSystemExtension = "V62";
  run_until_waiting(environment_settings);
  EXPECT_EQ(text_at(6, 15, 18), "☆ＺＯＬＴ環境設定");
  EXPECT_EQ(colour_at(6, 15), state().colours.colour_title);
  EXPECT_EQ(text_at(22, 22, 44), "[ESC]:ｷｬﾝｾﾙ終了 / [別ｼｽﾃﾑ拡張子]で[RET]:登録");
  EXPECT_EQ(colour_at(22, 22), state().colours.colour_guide);
  const std::vector<std::string> labels = {"作業用ｴﾃﾞｨﾀｰ", "ｺﾝﾌｨｸﾞｴﾃﾞｨﾀｰ", "ファイル操作", "CRT保護･外部",
                                           "ｾｰﾊﾞ起動時間", "ＺＯＬﾊﾟﾗﾒｰﾀ", "別ｼｽﾃﾑ拡張子"};
  const std::vector<std::string> values = {"VZ", "", "FD", "", "3", "ODE5S ODE5O", "V62"};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_EQ(text_at(row_of_item(i), 18, 12), labels[static_cast<std::size_t>(i - 1)]);
    EXPECT_EQ(value_of_item(i), values[static_cast<std::size_t>(i - 1)]) << "item " << i;
  }
  EXPECT_EQ(current_item(), 1);
  // The first item's field is being edited: colour 3, the cursor in it.
  EXPECT_EQ(colour_at(8, 31), 3);
  EXPECT_EQ(screen().cursor_row(), 8);
  EXPECT_EQ(screen().cursor_col(), 31);
  // The window's fill and the bottom line blanked.
  EXPECT_EQ(cell_pixel(0, 14, 40), WINDOW_FILL);
  EXPECT_EQ(text_at(25, 1, 80), std::string(80, ' '));
}

// While the work editor cannot be found (a first run's VZ on a host that
// has none), row 25 offers the host's own editor from $VISUAL or $EDITOR,
// by the name the interpreter finds it by; the setting itself stays.
TEST_F(EnvironmentSettings, AWorkEditorThatCannotBeFoundGetsTheHostsEditorAsAHint) {
  struct Case {
    const char* work_editor;
    const char* visual;   // nullptr: unset
    const char* editor;
    std::string hint;     // row 25 ("" = blank)
  };
  const std::vector<Case> cases = {
      {"NOSUCH", "/bin/sh -x", "cat", "ヒント: 作業用ｴﾃﾞｨﾀｰに sh -x ($VISUAL) が使えます"},
      {"NOSUCH", nullptr, "sh", "ヒント: 作業用ｴﾃﾞｨﾀｰに sh ($EDITOR) が使えます"},
      {"NOSUCH", "", "sh", "ヒント: 作業用ｴﾃﾞｨﾀｰに sh ($EDITOR) が使えます"},
      {"VZ", "sh", nullptr, ""},                        // found: no hint
      {"NOSUCH", "no-such-editor", nullptr, ""},        // the host's is not there either
      {"NOSUCH", "sh\x1b[2J", nullptr, ""},             // a control character: not shown
      {"NOSUCH", nullptr, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.work_editor) + " / " + (c.visual ? c.visual : "-") + " / " + (c.editor ? c.editor : "-"));
    TearDown();
    SetUp();
    c.visual ? ::setenv("VISUAL", c.visual, 1) : ::unsetenv("VISUAL");
    c.editor ? ::setenv("EDITOR", c.editor, 1) : ::unsetenv("EDITOR");
    state().settings.workEditor = c.work_editor;
    run_until_waiting(environment_settings);
    EXPECT_EQ(text_at(25, 1, 80), sjis::pad(c.hint, 80));
    EXPECT_EQ(value_of_item(1), c.work_editor);
  }
  ::unsetenv("VISUAL");
  ::unsetenv("EDITOR");
  // ESC leaves the setting and the bottom line as they were.
  TearDown();
  SetUp();
  ::setenv("EDITOR", "sh", 1);
  state().settings.workEditor = "NOSUCH";
  keys({KEY_ESC});
  EXPECT_EQ(environment_settings(state()), 0);
  EXPECT_EQ(state().settings.workEditor, "NOSUCH");
  EXPECT_EQ(text_at(25, 1, 80), std::string(80, ' '));
  ::unsetenv("EDITOR");
}

TEST_F(EnvironmentSettings, EscapeAfterEditsChangesNothing) {
  const Settings before = state().settings;
  type("EDIT");
  keys({KEY_DOWN, "X", KEY_RETURN, "Y", KEY_UP, KEY_UP, "Z", KEY_ESC});
  EXPECT_EQ(environment_settings(state()), 0);
  const Settings& after = state().settings;
  EXPECT_EQ(after.workEditor, before.workEditor);
  EXPECT_EQ(after.configEditor, before.configEditor);
  EXPECT_EQ(after.filer, before.filer);
  EXPECT_EQ(after.saverMinutes, before.saverMinutes);
  EXPECT_EQ(after.otherSystemExtension, before.otherSystemExtension);
  expect_window_closed(15, 6, 65, 22);
}

TEST_F(EnvironmentSettings, ReturnMovesDownAndWritesOnTheLastItem) {
  // RETURN on items 1 to 6 moves down, DOWN on item 7 wraps to item 1.
  keys({KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_DOWN, KEY_DOWN});
  run_until_waiting(environment_settings);
  EXPECT_EQ(current_item(), 2);

  TearDown();
  SetUp();
  keys({KEY_HELP, KEY_BS, KEY_BS});
  type(" MIFES ");                         // item 1, with blanks around
  keys({KEY_RETURN});
  type("ME");                              // item 2
  keys({KEY_RETURN});
  type("ＦＤ");                             // item 3
  keys({KEY_RETURN});
  type(std::string(35, 's'));              // item 4: longer than the field
  keys({KEY_RETURN, KEY_DEL});
  type("10");                              // item 5
  keys({KEY_RETURN, KEY_HOME_CLR, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL});
  keys({KEY_RETURN});
  type("v6");                              // item 7
  keys({KEY_RETURN});
  EXPECT_EQ(environment_settings(state()), 1);
  const Settings& s = state().settings;
  EXPECT_EQ(s.workEditor, "MIFES");
  EXPECT_EQ(s.configEditor, "ME");
  EXPECT_EQ(s.filer, "ＦＤ");
  EXPECT_EQ(s.externalSaver, std::string(30, 's'));
  EXPECT_EQ(s.saverMinutes, 10);
  EXPECT_EQ(s.fastBootParameters, "ODE5O");
  EXPECT_EQ(s.otherSystemExtension, "V6");
  expect_window_closed(15, 6, 65, 22);
  EXPECT_TRUE(sounds().empty());
}

TEST_F(EnvironmentSettings, SaverTimeIsShownAndStoredAsANumber) {
  const struct {
    std::string typed, shown;
    int stored;
  } cases[] = {
      {"abc", "0", 0}, {"05", "5", 5}, {"-1", "-1", -1}, {"2.5", "2.5", 2}, {"3.5", "3.5", 4}, {"1e2", "100", 100},
      {"7x", "7", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    for (bool confirm : {false, true}) {
      TearDown();
      SetUp();
      keys({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DEL});
      type(c.typed);
      if (!confirm) {
        keys({KEY_UP});
        run_until_waiting(environment_settings);
        EXPECT_EQ(value_of_item(5), c.shown);
      } else {
        keys({KEY_RETURN, KEY_RETURN, KEY_RETURN});
        EXPECT_EQ(environment_settings(state()), 1);
        EXPECT_EQ(state().settings.saverMinutes, c.stored);
      }
    }
  }
}

TEST_F(EnvironmentSettings, RefusedExtensionsBecomeEmpty) {
  const struct {
    std::string typed, stored;
  } cases[] = {{"bat", ""}, {"sys", ""}, {"EXE", ""}, {"com", ""}, {"io1", "IO1"}, {"A.B", ""}, {"*", ""},
               {"1:2", ""}, {"TMP", ""}, {"tmp", ""}, {"v62", "V62"}, {"表", "表"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    TearDown();
    SetUp();
    state().settings.otherSystemExtension = "OLD";
    keys({KEY_UP, KEY_DEL, KEY_DEL, KEY_DEL});   // UP on item 1 goes to item 7
    type(c.typed);
    keys({KEY_RETURN});
    EXPECT_EQ(environment_settings(state()), 1);
    EXPECT_EQ(state().settings.otherSystemExtension, c.stored);
  }
}

TEST_F(EnvironmentSettings, EmptyWorkEditorRefusesTheConfirmation) {
  state().settings.workEditor = "";
  keys({KEY_UP, KEY_RETURN});
  run_until_waiting(environment_settings);
  EXPECT_EQ(sounds(), "B");
  EXPECT_EQ(current_item(), 1);

  TearDown();
  SetUp();
  state().settings.workEditor = "　 ";
  keys({KEY_UP, KEY_RETURN, KEY_HOME_CLR, KEY_DEL, KEY_DEL});
  type("VI");
  keys({KEY_UP, KEY_RETURN});
  EXPECT_EQ(environment_settings(state()), 1);
  EXPECT_EQ(state().settings.workEditor, "VI");
  EXPECT_EQ(sounds(), "B");
}

TEST_F(EnvironmentSettings, RollUpAndRollDownStartTheItemAgain) {
  type("ABC");
  keys({KEY_ROLL_UP, "X", KEY_ROLL_DOWN});
  run_until_waiting(environment_settings);
  EXPECT_EQ(value_of_item(1), "VZ");
  EXPECT_EQ(current_item(), 1);
  EXPECT_EQ(colour_at(8, 31), 3);
  EXPECT_EQ(screen().cursor_col(), 31);

  TearDown();
  SetUp();
  type("ABC");
  keys({KEY_ROLL_UP, KEY_UP, KEY_RETURN});
  EXPECT_EQ(environment_settings(state()), 1);
  EXPECT_EQ(state().settings.workEditor, "VZ");
}

}  // namespace
}  // namespace zolt::testing_main_menu
