// The four settings keys of the main menu: TAB, SHIFT+TAB, BS and SHIFT+BS
// open their dialogs with a click, ZOLT_SYS.CFG is written when a dialog
// reports a change, and the menu is repainted.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/program/main_loop.h"
#include "menu/screens/settings/settings_fixture.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

constexpr std::uint8_t SHIFT = key_state::shift;

class SettingsKeys : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    set_batch_entry(1, "ALPHA");
  }
  bool settings_saved() const { return exists_on_c("MENU/ZOLT_SYS.CFG"); }
};

TEST_F(SettingsKeys, EachKeyOpensItsDialogAndSavesOnAChange) {
  const struct {
    const char* what;
    std::uint8_t state;
    std::string key;
    std::vector<std::string> in_dialog;
    bool saved;
  } cases[] = {
      {"TAB, ESC", 0, KEY_TAB, {KEY_ESC}, false},
      {"TAB, confirm", 0, KEY_TAB, {KEY_UP, KEY_RETURN}, true},
      {"SHIFT+TAB, ESC", SHIFT, KEY_TAB, {KEY_ESC}, false},
      {"SHIFT+TAB, confirm", SHIFT, KEY_TAB, {KEY_UP, KEY_RETURN}, true},
      {"BS, ESC", 0, KEY_BS, {KEY_ESC}, false},
      {"BS, confirm", 0, KEY_BS, {KEY_UP, KEY_RETURN}, true},
      {"SHIFT+BS, ESC", SHIFT, KEY_BS, {KEY_ESC}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    key(c.key, c.state);
    keys(c.in_dialog);
    keys({KEY_ESC, KEY_RETURN});   // quit through the exit confirmation
    main_key_loop(state());
    EXPECT_EQ(settings_saved(), c.saved);
    EXPECT_FALSE(exists_on_c("MENU/ZOLT_APL.CFG"));
    EXPECT_EQ(sounds(), "CC");
    // The menu is back: its first entry and the bar on row 1.
    EXPECT_NE(world().row_utf8(6).find("ALPHA"), std::string::npos);
    EXPECT_EQ(cell_pixel(0, 6, 4), state().settings.selectionColour);
  }
}

TEST_F(SettingsKeys, NewSelectionColourShowsAtOnce) {
  key(KEY_BS, SHIFT);
  keys({KEY_DOWN, KEY_DEL, "3", KEY_RETURN});
  keys({KEY_DOWN});
  front().set_idle_limit_ms(1000);
  EXPECT_THROW(main_key_loop(state()), HeadlessStall);
  EXPECT_EQ(state().settings.selectionColour, 3);
  EXPECT_EQ(cell_pixel(0, 8, 4), 3);      // the bar, moved to row 2
  EXPECT_EQ(cell_pixel(0, 6, 4), 15);
  EXPECT_NE(world().read_file("MENU/ZOLT_SYS.CFG").find(" 3 \r\n 0 \r\n"), std::string::npos);
}

}  // namespace
}  // namespace zolt::testing_main_menu
