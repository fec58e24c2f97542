// Start-up and shutdown of the menu program, driven on a headless host: the
// menu is left through the exit confirmation (ESC, then RETURN a second
// later, as the main key loop discards keys typed ahead).
#include "menu/program/start_up.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"

namespace zolt {
namespace {

using test::MenuWorld;

std::string join_crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::vector<std::string> settings_lines() {
  std::vector<std::string> lines(37);
  lines[0] = "MIFES";
  lines[1] = "VI";
  lines[2] = "FD";
  lines[4] = " 10 ";
  lines[5] = "SYS";
  lines[6] = "ECHO 1";
  lines[8] = "ECHO 3";
  lines[16] = "12:0045";
  lines[17] = "MOUSE";
  lines[33] = " 1 ";
  lines[34] = "FAST";
  lines[35] = " 3 ";
  lines[36] = " 1 ";
  return lines;
}

const std::string BLANK_RECORD = std::string(2, '\0') + std::string(92, ' ') + std::string(2, '\0');

std::string blank_table() {
  std::string t;
  for (int i = 0; i < 100; ++i) t += BLANK_RECORD;
  return t;
}

class StartUpTest : public ::testing::Test {
 protected:
  StartUpTest() { world.make_dir("MENU"); }
  int run() { return run_menu_program(*world.host, "C C:\\MENU"); }
  void quit_keys() { quit_keys(world); }
  static void quit_keys(MenuWorld& w) {
    w.push_key_in(1, KEY_ESC);
    w.push_key_in(2, KEY_RETURN);
  }
  std::string settings_file() { return world.read_file("MENU/ZOLT_SYS.CFG"); }
  std::string table_file() { return world.read_file("MENU/ZOLT_APL.CFG"); }

  MenuWorld world;
};

TEST_F(StartUpTest, DecliningTheFirstRunWritesNothing) {
  for (const std::string answer : {"N", "n"}) {
    MenuWorld w;
    w.make_dir("MENU");
    w.push_line(answer);
    quit_keys(w);
    EXPECT_NE(run_menu_program(*w.host, "C C:\\MENU"), 0);
    EXPECT_FALSE(w.exists("MENU/ZOLT_SYS.CFG")) << answer;
    EXPECT_FALSE(w.exists("MENU/ZOLT_APL.CFG")) << answer;
    EXPECT_EQ(w.front.keys_left(), 2u) << "the menu must not run";
    EXPECT_NE(w.front.console.find("環境ファイルが指定されたディレクトリに存在しません。"), std::string::npos);
    EXPECT_NE(w.front.console.find("環境ファイルを作成してもいいですか？(N/else):"), std::string::npos);
  }
}

TEST_F(StartUpTest, AnyOtherAnswerCreatesBothFilesWithTheDefaults) {
  for (const std::string answer : {"", "NO", "no", "y", " N"}) {
    MenuWorld w;
    w.make_dir("MENU");
    w.push_line(answer);
    quit_keys(w);
    EXPECT_EQ(run_menu_program(*w.host, "C C:\\MENU"), 0) << "answer \"" << answer << "\"";
    std::vector<std::string> expected(37);
    expected[0] = "VZ";
    expected[4] = " 3 ";
    expected[6] = "$$E1 $$A";
    expected[7] = "$$E1 $$C";
    expected[16] = "00:0011";
    expected[33] = " 0 ";
    expected[34] = "ODE5S ODE5O";
    expected[35] = " 8 ";
    expected[36] = " 0 ";
    EXPECT_EQ(w.read_file("MENU/ZOLT_SYS.CFG"), join_crlf(expected)) << "answer \"" << answer << "\"";
    EXPECT_EQ(w.read_file("MENU/ZOLT_APL.CFG"), blank_table());
    EXPECT_EQ(w.front.keys_left(), 0u);
  }
}

TEST_F(StartUpTest, OnlyTheMissingFileIsCreatedTheOtherIsKept) {
  // Settings without a table: every setting stays as read.
  world.write_file("MENU/ZOLT_SYS.CFG", join_crlf(settings_lines()));
  world.push_line("");
  quit_keys();
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(settings_file(), join_crlf(settings_lines()));
  EXPECT_EQ(table_file(), blank_table());

  // A table without settings: the 100 entries stay.
  MenuWorld w;
  std::string table = blank_table();
  table.replace(0, 96, std::string("\x03\x00", 2) + sjis::pad("TITLE", 32) + std::string(60, ' ') + std::string(2, '\0'));
  w.write_file("MENU/ZOLT_APL.CFG", table);
  w.push_line("");
  quit_keys(w);
  EXPECT_EQ(run_menu_program(*w.host, "C C:\\MENU"), 0);
  EXPECT_EQ(w.read_file("MENU/ZOLT_APL.CFG"), table);
  EXPECT_EQ(w.read_file("MENU/ZOLT_SYS.CFG").substr(0, 4), "VZ\r\n");
}

TEST_F(StartUpTest, QuittingWithoutChangeRewritesBothFiles) {
  // Written as another editor might: LF line ends, a colour of 21, a
  // lower-case directory. Saving gives the program's own form.
  std::vector<std::string> lines = settings_lines();
  lines[35] = "21";
  std::string lf;
  for (const std::string& l : lines) lf += l + "\n";
  world.write_file("MENU/ZOLT_SYS.CFG", lf);
  std::string table = blank_table();
  std::string record = std::string("\x02\x00", 2) + sjis::pad("EDITOR", 32) + sjis::pad("", 26) + sjis::pad("c:\\ed", 30) +
                       "ed1" + "e" + std::string("\x03\x00", 2);
  table.replace(0, 96, record);
  world.write_file("MENU/ZOLT_APL.CFG", table);
  quit_keys();

  EXPECT_EQ(run(), 0);
  lines[35] = " 5 ";
  EXPECT_EQ(settings_file(), join_crlf(lines));
  std::string normalised = record;
  normalised.replace(60, 30, sjis::pad("C:\\ED", 30));
  normalised.replace(90, 4, "ED1E");
  normalised[94] = '\x01';            // device selection AND definedDevices (1)
  EXPECT_EQ(table_file().substr(0, 96), normalised);
  EXPECT_EQ(table_file().size(), 9600u);
  EXPECT_EQ(world.front.console, "");  // no first-run prompt

  // The screen is cleared at the end: text, both graphic pages, page 0 shown.
  const Screen& screen = world.host->screen;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(world.row_text(row), std::string(80, ' '));
  EXPECT_EQ(screen.shown_page(), 0);
  for (int page : {0, 1}) {
    for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 0}, {320, 200}, {639, 399}, {200, 150}}) {
      EXPECT_EQ(screen.pixel(page, x, y), 0) << page;
    }
  }
}

TEST_F(StartUpTest, AnUnreadableDataFileEndsTheProgramWithoutWriting) {
  const std::string settings = join_crlf(settings_lines());
  world.write_file("MENU/ZOLT_SYS.CFG", settings);
  world.make_dir("MENU/ZOLT_APL.CFG/X");
  world.push_line("");
  quit_keys();
  EXPECT_NE(run(), 0);
  EXPECT_EQ(settings_file(), settings);
  EXPECT_TRUE(world.exists("MENU/ZOLT_APL.CFG/X"));
  EXPECT_EQ(world.front.keys_left(), 2u);
  EXPECT_NE(world.front.console.find("C:\\MENU\\ZOLT_APL.CFG"), std::string::npos) << world.front.console;
  EXPECT_EQ(world.front.console.find("作成してもいいですか"), std::string::npos);
}

TEST_F(StartUpTest, StaleHandOverFilesAreRemovedWithTheExtensionOfZolext) {
  struct Case { const char* zolext; std::vector<std::string> removed, kept; };
  const std::vector<Case> cases = {
      {nullptr, {"ZOLT_BAT.BAT", "ZOLT_DEV.CFG", "AUTOEXEC.TMP", "CONFIG.TMP"}, {"AUTOEXEC.BCD", "AUTOEXEC.BAT"}},
      {"", {"ZOLT_DEV.CFG", "AUTOEXEC.TMP", "CONFIG.TMP"}, {"AUTOEXEC.BCD"}},
      {" abcd ", {"ZOLT_DEV.CFG", "AUTOEXEC.BCD", "CONFIG.BCD"}, {"AUTOEXEC.TMP", "CONFIG.TMP"}},
      {"　x　", {"AUTOEXEC.X", "CONFIG.X"}, {"AUTOEXEC.TMP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zolext ? c.zolext : "(unset)");
    MenuWorld w;
    w.write_file("MENU/ZOLT_SYS.CFG", join_crlf(settings_lines()));
    w.write_file("MENU/ZOLT_APL.CFG", blank_table());
    for (const auto& name : c.removed) w.write_file(name, "x");
    for (const auto& name : c.kept) w.write_file(name, "x");
    if (c.zolext) w.dos->set_env("ZOLEXT", c.zolext);
    quit_keys(w);
    EXPECT_EQ(run_menu_program(*w.host, "C C:\\MENU"), 0);
    for (const auto& name : c.removed) EXPECT_FALSE(w.exists(name)) << name;
    for (const auto& name : c.kept) EXPECT_TRUE(w.exists(name)) << name;
  }
}

TEST_F(StartUpTest, AStaleHandOverFileThatCannotBeDeletedIsNamedBeforeTheMenu) {
  world.write_file("MENU/ZOLT_SYS.CFG", join_crlf(settings_lines()));
  world.write_file("MENU/ZOLT_APL.CFG", blank_table());
  world.write_file("ZOLT_BAT.BAT", "OLD LAUNCH\r\n");
  std::filesystem::permissions(world.host_path("ZOLT_BAT.BAT"), std::filesystem::perms::owner_read);
  world.push_key(" ");                                 // read on the console
  quit_keys();
  EXPECT_EQ(run(), 0);
  EXPECT_NE(world.front.console.find("C:\\ZOLT_BAT.BAT"), std::string::npos) << world.front.console;
  EXPECT_NE(world.front.console.find("削除できません"), std::string::npos);
  EXPECT_EQ(world.front.keys_left(), 0u);
}

// A settings folder that does not exist: the first-run save says so once for
// both files, and never that an original file was kept.
TEST_F(StartUpTest, AMissingSettingsFolderIsToldOnceAtTheFirstRun) {
  world.push_line("");
  world.push_key(KEY_RETURN);                          // the one message of the first-run save
  world.front.set_idle_limit_ms(1000);
  EXPECT_THROW(run_menu_program(*world.host, "C C:\\NOWHERE"), HeadlessStall);
  EXPECT_EQ(world.front.keys_left(), 0u);
  // It stopped in the menu, which waits for keys, not at a second message.
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += world.row_utf8(row) + "\n";
  EXPECT_NE(screen.find("<<Version 3.06>>"), std::string::npos) << screen;
  EXPECT_FALSE(world.exists("NOWHERE"));
}

// A data file that is a link leading nowhere or out of the drive exists: the
// program ends without writing, and the link is left as it is.
TEST_F(StartUpTest, ALinkThatLeadsNowhereOrOutsideIsNeverWrittenOver) {
  for (const bool outside : {false, true}) {
    SCOPED_TRACE(outside ? "outside" : "nowhere");
    MenuWorld w;
    w.write_file("MENU/ZOLT_SYS.CFG", join_crlf(settings_lines()));
    const std::string target = outside ? w.temp.path() + "/outside.cfg" : w.host_path("MENU/GONE.CFG");
    if (outside) {
      std::ofstream(target) << "outside";
    }
    std::filesystem::create_symlink(target, w.host_path("MENU/ZOLT_APL.CFG"));
    w.push_line("");
    quit_keys(w);
    EXPECT_NE(run_menu_program(*w.host, "C C:\\MENU"), 0);
    EXPECT_NE(w.front.console.find("C:\\MENU\\ZOLT_APL.CFG"), std::string::npos) << w.front.console;
    EXPECT_EQ(w.front.console.find("作成してもいいですか"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_symlink(w.host_path("MENU/ZOLT_APL.CFG")));
    EXPECT_EQ(std::filesystem::exists(target), outside);
    if (outside) {
      std::ifstream in(target);
      std::string text;
      in >> text;
      EXPECT_EQ(text, "outside");
    }
  }
}

TEST_F(StartUpTest, WithoutWordsTheDataFilesLiveInTheRootOfTheCurrentDrive) {
  world.write_file("ZOLT_DEV.CFG", "x");
  world.push_line("");
  quit_keys();
  EXPECT_EQ(run_menu_program(*world.host, ""), 0);
  EXPECT_TRUE(world.exists("ZOLT_SYS.CFG"));
  EXPECT_EQ(world.read_file("ZOLT_APL.CFG").size(), 9600u);
  EXPECT_FALSE(world.exists("ZOLT_DEV.CFG"));
}

}  // namespace
}  // namespace zolt
