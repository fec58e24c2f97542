// INS, DEL, ROLL UP and ROLL DOWN in the main key loop: each screen opens on
// the entry under the cursor, its change is saved at once, and the menu is
// drawn again.
#include <string>

#include <gtest/gtest.h>

#include "menu/model/data_files.h"
#include "menu/program/main_loop.h"
#include "menu/program/main_menu_fixture.h"
#include "menu/program/main_screen.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

class TableKeys : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    set_batch_entry(1, "ALPHA", 'A');
    state().shortcut_map[0] = '1';
    state().settings.workEditor = "VZ";
  }
  void type(const std::string& text) {
    for (char c : text) key(std::string(1, c));
  }
  // Ends the loop through the exit confirmation.
  void run_loop() {
    key(KEY_ESC);
    key(KEY_RETURN);
    main_key_loop(state());
  }
  std::string saved_table() { return world().read_file("MENU/ZOLT_APL.CFG"); }
};

TEST_F(TableKeys, InsRegistersTheEntryUnderTheCursorAndSavesTheTable) {
  write_on_c("NEW/AUTOEXEC.NEW", "REM\r\n");
  key("3");
  key(KEY_INS);
  type("NEW GAME");
  key(KEY_RETURN);
  key(KEY_RETURN);
  key(" ");
  key(KEY_RETURN);
  type("C:\\NEW");
  key(KEY_RETURN);
  type("NEW");
  key(KEY_RETURN);
  type("N");
  key(KEY_RETURN);
  key(KEY_RETURN);   // the question: "しない"
  run_loop();
  const std::string table = saved_table();
  ASSERT_EQ(table.size(), 9600u);
  EXPECT_EQ(table.substr(2 * 96, 96).substr(0, 34), std::string("\x02\x00", 2) + sjis::pad("NEW GAME", 32));
  EXPECT_EQ(table.substr(2 * 96 + 60, 36), sjis::pad("C:\\NEW", 30) + "NEWN" + std::string(2, '\0'));
  EXPECT_FALSE(exists_on_c("MENU/ZOLT_SYS.CFG"));
  // The menu shows the new entry on row 3.
  EXPECT_NE(world().row_text(list_text_row(3)).find("NEW GAME"), std::string::npos);
  EXPECT_EQ(sounds(), "CC");
}

TEST_F(TableKeys, DelEmptiesTheEntryAndSavesTheTable) {
  key(KEY_DEL);
  key(KEY_RETURN);
  key(" ");
  run_loop();
  EXPECT_EQ(saved_table().substr(0, 96), std::string(2, '\0') + std::string(92, ' ') + std::string(2, '\0'));
  EXPECT_TRUE(exists_on_c("APP1/AUTOEXEC.BAT"));
  EXPECT_EQ(state().shortcut_map[0], '0');
  EXPECT_EQ(world().row_text(list_text_row(1)).find("ALPHA"), std::string::npos);
}

TEST_F(TableKeys, RollUpSavesTheSettings) {
  state().settings.deviceNames[0] = "GONE";
  state().settings.definedDevices = 1;
  key(KEY_ROLL_UP);
  key(KEY_ESC);
  run_loop();
  EXPECT_TRUE(exists_on_c("MENU/ZOLT_SYS.CFG"));
  EXPECT_FALSE(exists_on_c("MENU/ZOLT_APL.CFG"));
  EXPECT_EQ(state().settings.definedDevices, 0);
  EXPECT_EQ(sounds(), "CC");
}

TEST_F(TableKeys, RollDownSavesTheDeviceSelection) {
  state().settings.deviceNames[1] = "SOUND";
  write_on_c("MENU/ZOLT_DEV.C02", "DEVICE=S.SYS\r\n");
  state().settings.definedDevices = 2;
  key(KEY_ROLL_DOWN);
  key(KEY_DOWN);
  key(" ");
  key(KEY_RETURN);
  run_loop();
  EXPECT_EQ(saved_table().substr(94, 2), std::string("\x02\x00", 2));
  EXPECT_FALSE(exists_on_c("MENU/ZOLT_SYS.CFG"));
}

}  // namespace
}  // namespace zolt::testing_main_menu
