// The menu world of the settings dialogs' tests: the main menu's world with
// the settings of a first run, and a way to look at a dialog while it waits
// for a key.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/program/main_menu_fixture.h"
#include "platform/headless.h"

namespace zolt::testing_main_menu {

class SettingsDialogTest : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    Settings& s = state().settings;
    s.workEditor = "VZ";
    s.saverMinutes = 3;
    s.externalCommands[0] = "$$E1 $$A";
    s.externalCommands[1] = "$$E1 $$C";
    s.timedLaunch = "00:0011";
    s.fastBootParameters = "ODE5S ODE5O";
    s.selectionColour = 8;
    s.monochrome = 0;
  }

  void keys(const std::vector<std::string>& codes) {
    for (const std::string& c : codes) key(c);
  }
  // Each character of a Shift-JIS text as one key.
  void type(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
      const std::size_t n = sjis::char_length(text, i);
      key(text.substr(i, n));
      i += n;
    }
  }

  // Runs the dialog until the keys run out and it waits for another one:
  // the screen then shows it open.
  void run_until_waiting(const std::function<int(MenuState&)>& dialog) {
    front().set_idle_limit_ms(1000);
    EXPECT_THROW(dialog(state()), HeadlessStall);
  }

  // The text of a row's columns from col to the end of the field.
  std::string field_at(int row, int col, int width) { return trim(text_at(row, col, width)); }

  // Nothing of a window's text is left in its rectangle and its border.
  void expect_window_closed(int left, int top, int right, int bottom) {
    for (int row = top - 1; row <= bottom + 1; ++row) {
      EXPECT_EQ(text_at(row, left - 1, right - left + 3), std::string(static_cast<std::size_t>(right - left + 3), ' '))
          << "row " << row;
    }
    EXPECT_EQ(screen().text_colour(), 7);
  }
};

}  // namespace zolt::testing_main_menu
