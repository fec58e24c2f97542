// delete_application: each combination of the two answers, what it shows,
// the start-up files it names for deletion (deleted by delete_startup_files
// once the table is saved), and a start-up file that cannot be deleted.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/program/main_menu_fixture.h"
#include "menu/screens/settings/application_deletion.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

class Deletion : public MainMenuTest {
 protected:
  // Entry 15 of launch kind kind in C:\APP with both start-up files, the
  // shortcut Q taken.
  void make_entry(int kind) {
    set_entry(15, kind, "QUEST", kind == 3 ? ' ' : 'Q', kind == 3 ? "" : "C:\\APP", kind == 3 ? "" : "QST");
    set_entry(16, 2, "NEXT", 'N', "C:\\NEXT", "NXT");
    write_on_c("APP/AUTOEXEC.QST", "ECHO\r\n");
    write_on_c("APP/CONFIG.QST", "FILES=20\r\n");
    state().shortcut_map = std::string(26, '0');
    state().shortcut_map['Q' - 'A'] = kind == 3 ? '0' : '1';
    state().shortcut_map['N' - 'A'] = '1';
  }
  // The screen, then the files it named deleted (as the main loop does once
  // the table is saved).
  int run(const std::vector<std::string>& keys) {
    for (const std::string& k : keys) front().push_key(k);
    const int result = delete_application(state(), 15, files);
    delete_startup_files(state(), files);
    return result;
  }
  std::vector<std::string> files;
  bool emptied(int n) { return state().table[static_cast<std::size_t>(n)].launch_kind == 0; }
};

TEST_F(Deletion, AnswerTable) {
  const struct Case {
    const char* what;
    int kind;
    std::vector<std::string> keys;
    int result;
    bool autoexec_left, config_left;
    std::string clicks;
  } cases[] = {
      {"ESC at the data question", 2, {KEY_ESC}, 0, true, true, "C"},
      {"SPACE at the data question", 1, {" "}, 0, true, true, "C"},
      {"the full-width blank is not SPACE", 1, {"　", "x", KEY_ESC}, 0, true, true, "C"},
      {"RETURN on a dummy title: no file question", 3, {KEY_RETURN}, 1, true, true, "C"},
      {"RETURN RETURN on a batch launch: only its AUTOEXEC", 2, {KEY_RETURN, KEY_RETURN}, 1, false, true, "CC"},
      {"RETURN RETURN on a ZOL launch: both files", 1, {KEY_RETURN, KEY_RETURN}, 1, false, false, "CC"},
      {"RETURN RETURN on a ZOL launch of the other system", 5, {KEY_RETURN, KEY_RETURN}, 1, false, false, "CC"},
      {"RETURN SPACE: the files stay", 1, {KEY_RETURN, " "}, 1, true, true, "CC"},
      {"RETURN ESC: back to the data question", 1, {KEY_RETURN, KEY_ESC, KEY_ESC}, 0, true, true, "CCC"},
      {"RETURN ESC RETURN RETURN", 1, {KEY_RETURN, KEY_ESC, KEY_RETURN, KEY_RETURN}, 1, false, false, "CCCC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    make_entry(c.kind);
    // Nothing is deleted by the screen itself.
    for (const std::string& k : c.keys) front().push_key(k);
    EXPECT_EQ(delete_application(state(), 15, files), c.result);
    EXPECT_TRUE(exists_on_c("APP/AUTOEXEC.QST"));
    EXPECT_TRUE(exists_on_c("APP/CONFIG.QST"));
    std::vector<std::string> named;
    if (!c.autoexec_left) named.push_back("C:\\APP\\AUTOEXEC.QST");
    if (!c.config_left) named.push_back("C:\\APP\\CONFIG.QST");
    EXPECT_EQ(files, named);
    delete_startup_files(state(), files);
    EXPECT_EQ(front().keys_left(), 0u);
    EXPECT_EQ(emptied(15), c.result == 1);
    EXPECT_FALSE(emptied(16));   // the table is not compacted
    EXPECT_EQ(exists_on_c("APP/AUTOEXEC.QST"), c.autoexec_left);
    EXPECT_EQ(exists_on_c("APP/CONFIG.QST"), c.config_left);
    // The letter is freed with the record; N stays taken.
    const char q = c.result == 1 || c.kind == 3 ? '0' : '1';
    EXPECT_EQ(state().shortcut_map, std::string(13, '0') + "1" + "00" + q + std::string(9, '0'));
    EXPECT_EQ(sounds(), c.clicks);
    if (c.result == 1) {
      const AppRecord& r = state().table[15];
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r) + 2, 94), std::string(94, ' ').replace(92, 2, 2, '\0'));
    }
    // The window's text is blanked when the screen is left.
    for (int row = 6; row <= 15; ++row) EXPECT_EQ(text_at(row, 13, 55), std::string(55, ' ')) << row;
  }
}

// The screen while a question waits: the script runs out and the headless
// wait gives up, leaving the screen as the user would see it.
TEST_F(Deletion, ShowsThePathsOfItsLaunchClassAndTheQuestionsInTurn) {
  const struct {
    int kind;
    bool autoexec, config;
  } cases[] = {{1, true, true}, {5, true, true}, {2, true, false}, {3, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TearDown();
    SetUp();
    front().set_idle_limit_ms(1000);
    make_entry(c.kind);
    EXPECT_THROW(delete_application(state(), 15, files), HeadlessStall);
    const std::string title = "☆アプリケーションの削除";
    EXPECT_EQ(text_at(6, 13, static_cast<int>(title.size())), title);
    EXPECT_EQ(colour_at(6, 13), state().colours.colour_title);
    const std::string guide = "[ESC]:ｷｬﾝｾﾙ終了 / [RET]:はい / [SPACE]:いいえ";
    EXPECT_EQ(text_at(15, 23, static_cast<int>(guide.size())), guide);
    EXPECT_EQ(colour_at(15, 23), state().colours.colour_guide);
    EXPECT_EQ(text_at(10, 17, 32), sjis::pad("QUEST", 32));
    EXPECT_EQ(text_at(11, 17, 46), std::string(45, '-') + " ");
    EXPECT_EQ(text_at(12, 19, 20), sjis::pad(c.autoexec ? "C:\\APP\\AUTOEXEC.QST" : "", 20));
    EXPECT_EQ(text_at(13, 19, 20), sjis::pad(c.config ? "C:\\APP\\CONFIG.QST" : "", 20));
    EXPECT_EQ(text_at(8, 17, 46), "以下のアプリケーションのデータを削除します。　");
    EXPECT_EQ(colour_at(8, 17), state().colours.colour_emphasis);
    if (c.kind == 3) continue;

    TearDown();
    SetUp();
    front().set_idle_limit_ms(1000);
    make_entry(c.kind);
    front().push_key(KEY_RETURN);
    EXPECT_THROW(delete_application(state(), 15, files), HeadlessStall);
    EXPECT_EQ(text_at(8, 17, 46), "以下のアプリケーションのファイルを削除します。");
    EXPECT_EQ(colour_at(8, 17), state().colours.colour_guide);
    EXPECT_EQ(state().table[15].launch_kind, c.kind);
  }
}

// Two entries with one directory and extension share their start-up files.
TEST_F(Deletion, EntriesSharingStartUpFilesLoseThemTogether) {
  make_entry(1);
  set_entry(40, 1, "SHARED", ' ', "C:\\APP", "QST");
  EXPECT_EQ(run({KEY_RETURN, KEY_RETURN}), 1);
  EXPECT_FALSE(exists_on_c("APP/AUTOEXEC.QST"));
  EXPECT_FALSE(exists_on_c("APP/CONFIG.QST"));
  EXPECT_EQ(state().table[40].launch_kind, 1);   // the other record stays, now without its files
}

// A read-only start-up file is not deleted: row 25 names it until a key is
// pressed, the row comes back, and the record is emptied as asked.
TEST_F(Deletion, AStartUpFileThatCannotBeDeletedIsNamed) {
  make_entry(2);
  std::filesystem::permissions(world().host_path("APP/AUTOEXEC.QST"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  front().set_idle_limit_ms(1000);
  front().push_key(KEY_RETURN);
  front().push_key(KEY_RETURN);
  EXPECT_EQ(delete_application(state(), 15, files), 1);
  EXPECT_THROW(delete_startup_files(state(), files), HeadlessStall);
  EXPECT_EQ(world().row_text(25), sjis::pad("削除できません: C:\\APP\\AUTOEXEC.QST Hit Any Key.", 80));
  EXPECT_EQ(sounds(), "CCB");

  TearDown();
  SetUp();
  make_entry(2);
  std::filesystem::permissions(world().host_path("APP/AUTOEXEC.QST"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  key(KEY_RETURN);
  key(KEY_RETURN);
  key("x");   // typed after the message shows: keys typed ahead are discarded
  EXPECT_EQ(run({}), 1);
  EXPECT_TRUE(exists_on_c("APP/AUTOEXEC.QST"));
  EXPECT_TRUE(emptied(15));
  EXPECT_EQ(world().row_text(25), std::string(80, ' '));
}

}  // namespace
}  // namespace zolt::testing_main_menu
