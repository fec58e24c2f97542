// The two device screens: edit_device_definitions (names, the work editor,
// SHIFT+D, the finish step) and select_devices (marks of defined slots).
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/program/main_menu_fixture.h"
#include "menu/screens/settings/device_definitions.h"
#include "menu/screens/settings/device_selection.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

constexpr std::uint8_t SHIFT = key_state::shift;
constexpr std::uint8_t CAPS = key_state::caps;

class Devices : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    state().settings.workEditor = "VZ";
  }
  static std::string file_of(int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "MENU/ZOLT_DEV.C%02d", slot);
    return name;
  }
  // Slot n named, with its definition file, and counted as defined.
  void define(int slot, const std::string& name) {
    state().settings.deviceNames[static_cast<std::size_t>(slot - 1)] = name;
    write_on_c(file_of(slot), "DEVICE=X.SYS\r\n");
    state().settings.definedDevices |= 1 << (slot - 1);
  }
  const std::string& name_of(int slot) { return state().settings.deviceNames[static_cast<std::size_t>(slot - 1)]; }
  int defined() { return state().settings.definedDevices; }
  void keys(const std::vector<std::string>& codes) { world().push_keys(codes); }
  // The work editor saves what it was opened on.
  void editor_saves() {
    processes().on_call = [this](const RecordingProcesses::Call& call) {
      const std::string path = call.line.substr(call.line.rfind(' ') + 1);   // C:\MENU\ZOLT_DEV.Cnn
      write_on_c("MENU/" + path.substr(8), "DEVICE=NEW.SYS\r\n");
      return 0;
    };
  }
};

TEST_F(Devices, TheFinishStepKeepsOnlyNamedSlotsWithAFile) {
  define(1, "MOUSE");
  define(2, "SOUND");
  std::filesystem::remove(world().host_path(file_of(2)));   // deleted outside the program
  state().settings.deviceNames[3] = "NEVER SAVED";          // named, never saved, bit not set
  write_on_c(file_of(5), "DEVICE=STRAY.SYS\r\n");           // a file without a name
  front().set_idle_limit_ms(1000);
  EXPECT_THROW(edit_device_definitions(state(), 1), HeadlessStall);
  // Slot 2 is shown empty, slot 1 with its name; the cursor on slot 1.
  EXPECT_EQ(text_at(5, 18, 35), "ﾃﾞﾊﾞｲｽ･0>" + sjis::pad("MOUSE", 26));
  EXPECT_EQ(colour_at(5, 18), 3);
  EXPECT_EQ(text_at(6, 18, 35), "ﾃﾞﾊﾞｲｽ･1|" + std::string(26, ' '));
  EXPECT_EQ(text_at(20, 18, 9), "ﾃﾞﾊﾞｲｽ･F|");
  const std::string title = "☆キャラクタデバイスの編集";
  EXPECT_EQ(text_at(3, 15, static_cast<int>(title.size())), title);
  const std::string guide = "[Shift + D]:削除 / [ESC]:登録終了 / [RET]:編集";
  EXPECT_EQ(text_at(22, 20, static_cast<int>(guide.size())), guide);

  TearDown();
  SetUp();
  define(1, "MOUSE");
  define(2, "SOUND");
  std::filesystem::remove(world().host_path(file_of(2)));
  state().settings.deviceNames[3] = "NEVER SAVED";
  write_on_c(file_of(5), "DEVICE=STRAY.SYS\r\n");
  keys({KEY_ESC});
  EXPECT_EQ(edit_device_definitions(state(), 1), 1);
  EXPECT_EQ(defined(), 0x0001);
  EXPECT_EQ(name_of(1), "MOUSE");
  EXPECT_EQ(name_of(2), "");
  EXPECT_EQ(name_of(4), "");
  EXPECT_FALSE(exists_on_c(file_of(5)));
  EXPECT_TRUE(exists_on_c(file_of(1)));
  for (int row = 3; row <= 23; ++row) EXPECT_EQ(text_at(row, 15, 51), std::string(51, ' ')) << row;
}

TEST_F(Devices, NamingASlotOpensTheWorkEditorOnItsFile) {
  // Slot 3 named, the editor left without saving: dropped at the finish.
  keys({KEY_DOWN, KEY_DOWN, KEY_RETURN});
  world().push_text("サウンド");
  keys({KEY_RETURN, KEY_ESC});
  EXPECT_EQ(edit_device_definitions(state(), 15), 1);
  EXPECT_EQ(command_lines(), std::vector<std::string>{"VZ C:\\MENU\\ZOLT_DEV.C03"});
  EXPECT_EQ(name_of(3), "");
  EXPECT_EQ(defined(), 0);

  // Saved by the editor: defined. ROLL keys re-enter the name editor with
  // the name as it was; the menu is rebuilt at the entry's page and row.
  TearDown();
  SetUp();
  editor_saves();
  keys({KEY_UP, KEY_RETURN, "X", KEY_ROLL_UP});
  world().push_text(" 　ＭＩＤＩ ");
  keys({KEY_RETURN, KEY_ESC});
  EXPECT_EQ(edit_device_definitions(state(), 15), 1);
  EXPECT_EQ(command_lines(), std::vector<std::string>{"VZ C:\\MENU\\ZOLT_DEV.C16"});
  EXPECT_EQ(name_of(16), "ＭＩＤＩ");
  EXPECT_EQ(defined(), 0x8000);
  EXPECT_EQ(cell_pixel(0, 2 * 5 + 4, 4), state().settings.selectionColour);

  // RETURN on an empty name, or ESC in the name: nothing runs.
  TearDown();
  SetUp();
  define(2, "SOUND");
  keys({KEY_RETURN, KEY_RETURN, KEY_DOWN, KEY_RETURN, "X", KEY_ESC, KEY_ESC});
  EXPECT_EQ(edit_device_definitions(state(), 1), 1);
  EXPECT_TRUE(command_lines().empty());
  EXPECT_EQ(name_of(2), "SOUND");
  EXPECT_EQ(defined(), 0x0002);
}

// A definition file that is a symbolic link out of the drive: the work
// editor is not started on it, row 25 names it, and no stray host file
// named after the DOS path appears in the drive's root.
TEST_F(Devices, TheWorkEditorIsNotStartedOnALinkOutOfTheDrive) {
  const std::string outside = world().temp.path() + "/outside.cfg";
  std::ofstream(outside, std::ios::binary) << "DEVICE=X.SYS\r\n";
  std::filesystem::create_symlink(outside, world().host_path(file_of(3)));
  front().set_idle_limit_ms(1000);
  keys({KEY_DOWN, KEY_DOWN, KEY_RETURN});
  world().push_text("SOUND");
  keys({KEY_RETURN});
  EXPECT_THROW(edit_device_definitions(state(), 15), HeadlessStall);
  EXPECT_EQ(world().row_text(25),
            sjis::pad("ドライブ外へのリンクは編集できません: C:\\MENU\\ZOLT_DEV.C03 Hit Any Key.", 80));
  EXPECT_TRUE(command_lines().empty());
}

TEST_F(Devices, ShiftDDeletesADefinitionAtOnce) {
  const struct {
    const char* what;
    std::string key;
    std::uint8_t state;
    bool deleted;
  } cases[] = {
      {"SHIFT+D", "D", SHIFT, true},
      {"SHIFT+d", "d", SHIFT, true},
      {"SHIFT with the kana ｼ", "ｼ", SHIFT, true},
      {"D as a terminal sends SHIFT+D, without the SHIFT state", "D", 0, true},
      {"d without SHIFT", "d", 0, false},
      {"D of CAPS LOCK without SHIFT", "D", CAPS, false},
      {"ｼ without SHIFT", "ｼ", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    define(1, "MOUSE");
    define(2, "SOUND");
    front().push_key(KEY_DOWN);
    front().push_key(c.key, c.state);
    front().push_key(KEY_ESC);
    EXPECT_EQ(edit_device_definitions(state(), 1), 1);
    EXPECT_EQ(exists_on_c(file_of(2)), !c.deleted);
    EXPECT_EQ(name_of(2), c.deleted ? "" : "SOUND");
    EXPECT_EQ(defined(), c.deleted ? 0x0001 : 0x0003);
  }

  // At once: the screen still open, the file is already gone.
  TearDown();
  SetUp();
  define(2, "SOUND");
  front().set_idle_limit_ms(1000);
  front().push_key(KEY_DOWN);
  front().push_key("D", SHIFT);
  EXPECT_THROW(edit_device_definitions(state(), 1), HeadlessStall);
  EXPECT_FALSE(exists_on_c(file_of(2)));
  EXPECT_EQ(text_at(6, 18, 35), "ﾃﾞﾊﾞｲｽ･1>" + std::string(26, ' '));
}

TEST_F(Devices, ADefinitionFileThatCannotBeDeletedIsNamed) {
  define(2, "SOUND");
  std::filesystem::permissions(world().host_path(file_of(2)), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  front().set_idle_limit_ms(1000);
  front().push_key(KEY_DOWN);
  front().push_key("D", SHIFT);
  EXPECT_THROW(edit_device_definitions(state(), 1), HeadlessStall);
  EXPECT_EQ(world().row_text(25), sjis::pad("削除できません: C:\\MENU\\ZOLT_DEV.C02 Hit Any Key.", 80));

  // After a key the screen goes on; the slot is dropped all the same.
  TearDown();
  SetUp();
  define(2, "SOUND");
  std::filesystem::permissions(world().host_path(file_of(2)), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  front().push_key(KEY_DOWN);
  front().push_key("D", SHIFT);
  key("x");
  key(KEY_ESC);
  key("x");   // the finish step cannot delete it either
  EXPECT_EQ(edit_device_definitions(state(), 1), 1);
  EXPECT_EQ(name_of(2), "");
  EXPECT_EQ(defined(), 0);
  EXPECT_TRUE(exists_on_c(file_of(2)));
}

class Selection : public Devices {
 protected:
  // Entry 12, a batch launch; slots 1, 5 and 16 defined, 3 named only.
  void SetUp() override {
    Devices::SetUp();
    set_entry(12, 2, "BATCH", ' ', "C:\\APP", "BAT");
    define(1, "MOUSE");
    define(5, "SOUND");
    define(16, "MIDI");
    state().settings.deviceNames[2] = "UNDEFINED";
  }
  std::uint16_t selection() { return state().table[12].device_selection; }
  // Moves down to slot n from slot 1 and presses the keys there.
  void at_slot(int n, const std::vector<std::string>& codes) {
    for (int i = 1; i < n; ++i) keys({KEY_DOWN});
    keys(codes);
    for (int i = 1; i < n; ++i) keys({KEY_UP});
  }
};

TEST_F(Selection, OnlyDefinedSlotsCanBeMarked) {
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> presses;   // per slot: {slot, keys...}
    std::string end;
    int result;
    std::uint16_t after;
  } cases[] = {
      {"RETURN drops a selected slot that is no longer defined", {}, KEY_RETURN, 1, 0x0011},
      {"SPACE on an undefined slot leaves it unmarked", {{"3", " "}, {"2", " ", " "}}, KEY_RETURN, 1, 0x0011},
      {"SPACE switches a defined slot", {{"1", " "}, {"16", " "}}, KEY_RETURN, 1, 0x8010},
      {"the full-width blank is not SPACE", {{"1", "　"}}, KEY_RETURN, 1, 0x0011},
      {"ESC after switching marks", {{"1", " "}, {"16", " "}}, KEY_ESC, 0, 0x0015},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    state().table[12].device_selection = 0x0015;   // slots 1, 3 and 5; 3 is not defined
    for (const auto& press : c.presses) {
      at_slot(std::stoi(press[0]), std::vector<std::string>(press.begin() + 1, press.end()));
    }
    keys({c.end});
    EXPECT_EQ(select_devices(state(), 12), c.result);
    EXPECT_EQ(selection(), c.after);
    for (int row = 3; row <= 24; ++row) EXPECT_EQ(text_at(row, 15, 51), std::string(51, ' ')) << row;
  }
}

TEST_F(Selection, ShowsEverySlotWithItsMark) {
  state().table[12].device_selection = 0x8004;
  front().set_idle_limit_ms(1000);
  keys({KEY_UP});   // from slot 1 to slot 16
  EXPECT_THROW(select_devices(state(), 12), HeadlessStall);
  EXPECT_EQ(text_at(5, 20, 32), sjis::pad("BATCH", 32));
  EXPECT_EQ(text_at(7, 18, 16), "  ﾃﾞﾊﾞｲｽ･0|MOUSE");
  EXPECT_EQ(text_at(9, 18, 20), "  ﾃﾞﾊﾞｲｽ･2|UNDEFINED");   // slot 3 not marked: it is not defined
  EXPECT_EQ(text_at(22, 18, 15), "* ﾃﾞﾊﾞｲｽ･F>MIDI");
  EXPECT_EQ(colour_at(22, 18), 4);
  EXPECT_EQ(colour_at(22, 20), 3);
  EXPECT_EQ(colour_at(7, 20), 7);
  const std::string guide = "[ESC]:ｷｬﾝｾﾙ終了 / [RET]:登録 / [SPACE]:セット";
  EXPECT_EQ(text_at(24, 21, static_cast<int>(guide.size())), guide);
}

}  // namespace
}  // namespace zolt::testing_main_menu
