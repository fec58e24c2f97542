// The command line, the file locations, and the two data files.
#include "menu/model/data_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/model/data_file_bytes.h"
#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/save_failure.h"

namespace zolt {
namespace {

using test::MenuTest;
using test::MenuWorld;
using test::blank_table;
using test::BLANK_RECORD;
using test::default_lines;
using test::join_crlf;
using test::record_bytes;

// -- trim, command-line words, paths, entry numbers ---------------------------

TEST(Trim, RemovesBothBlanksAtBothEndsOnly) {
  struct Case { std::string in, out; };
  const std::vector<Case> cases = {
      {"  A B  ", "A B"},
      {"　 A　 ", "A"},          // full-width blanks in any mix
      {"\tA\t", "\tA\t"},        // tabs stay
      {"求@ ", "求@"},           // 8B 81 40: the 81 40 is not a full-width blank
      {"　", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(trim(c.in), c.out) << c.in;
}

TEST(CommandArgument, KeepsTwentyWordsParsedOnce) {
  MenuWorld world;
  std::string line;
  for (int i = 1; i <= 25; ++i) line += std::to_string(i) + " ";
  world.set_command_line(line);
  EXPECT_EQ(command_argument(*world.state, 20), "20");
  EXPECT_EQ(command_argument(*world.state, 21), "");
  EXPECT_EQ(command_argument(*world.state, -1), "");
  world.state->raw_command_line = "X Y";    // the words were taken at the first call
  EXPECT_EQ(command_argument(*world.state, 1), "1");
}

TEST(BuildPath, TakesTheMenusWordsCurrentDriveAndExtension) {
  MenuWorld world;
  world.state->startupExtension = "bcd";
  EXPECT_EQ(build_path(*world.state, FILE_TEMP_CONFIG), "C:\\CONFIG.BCD");   // no words: drive C is current
  world.set_command_line("D C:\\MENU");
  EXPECT_EQ(build_path(*world.state, FILE_TEMP_AUTOEXEC), "D:\\AUTOEXEC.BCD");
  EXPECT_EQ(build_path(*world.state, FILE_SETTINGS), "C:\\MENU\\ZOLT_SYS.CFG");
}

TEST(EntryNumbers, ConvertBetweenPagesRowsAndNumbers) {
  struct Case { int page, row, n; };
  for (const Case& c : std::vector<Case>{{1, 1, 1}, {1, 10, 10}, {2, 1, 11}, {10, 10, 100}, {4, 7, 37}}) {
    EXPECT_EQ(entry_number(c.page, c.row), c.n);
    EXPECT_EQ(page_of(c.n), c.page);
    EXPECT_EQ(row_of(c.n), c.row);
  }
  EXPECT_EQ(page_of(0), 0);
  EXPECT_EQ(row_of(0), 0);
}

class DataFilesTest : public MenuTest {
 protected:
  DataFilesTest() {
    world.make_dir("MENU");
    world.set_command_line("C C:\\MENU");
  }
  void write_settings(const std::vector<std::string>& lines) { world.write_file("MENU/ZOLT_SYS.CFG", join_crlf(lines)); }
  void write_table(const std::string& bytes) { world.write_file("MENU/ZOLT_APL.CFG", bytes); }
  std::string settings_file() { return world.read_file("MENU/ZOLT_SYS.CFG"); }
  std::string table_file() { return world.read_file("MENU/ZOLT_APL.CFG"); }
  std::set<std::string> menu_folder() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(world.host_path("MENU"))) names.insert(e.path().filename());
    return names;
  }
};

// -- saving ------------------------------------------------------------------

// -- saving ------------------------------------------------------------------

TEST_F(DataFilesTest, SaveWritesTheRequestedFilesInTheirFormats) {
  state().settings.workEditor = "MIFES";
  state().table[7].launch_kind = 3;
  struct Case { int mask; bool settings, table; };
  for (const Case& c : std::vector<Case>{{TABLES_SETTINGS, true, false}, {TABLES_APPS, false, true}, {TABLES_BOTH, true, true}}) {
    SCOPED_TRACE(c.mask);
    std::filesystem::remove(world.host_path("MENU/ZOLT_SYS.CFG"));
    std::filesystem::remove(world.host_path("MENU/ZOLT_APL.CFG"));
    const SaveResult result = save_tables(state(), c.mask);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(result.notices.empty());
    EXPECT_EQ(world.exists("MENU/ZOLT_SYS.CFG"), c.settings);
    EXPECT_EQ(world.exists("MENU/ZOLT_APL.CFG"), c.table);
    if (c.settings) {
      EXPECT_EQ(settings_file(), encode_settings_file(state().settings));
    }
    if (c.table) {
      EXPECT_EQ(table_file(), encode_table_file(state().table));
    }
  }
}

// save_tables draws nothing and waits for no key: it reports, in order, and
// save_and_tell shows the report.
TEST_F(DataFilesTest, SaveTablesReportsWhatToTellWithoutDrawing) {
  write_table(blank_table().substr(0, 960));                    // damaged: kept as .BAK first
  write_settings(default_lines());
  ASSERT_EQ(load_tables(state(), TABLES_BOTH), LOAD_DONE);
  std::filesystem::remove(world.host_path("MENU/ZOLT_SYS.CFG"));
  world.make_dir("MENU/ZOLT_SYS.CFG");                          // the settings cannot be written
  world.host->screen.locate(25, 1);
  world.host->screen.print("GUIDE");
  const std::string row = world.row_utf8(25);

  const SaveResult result = save_tables(state(), TABLES_BOTH);
  EXPECT_TRUE(result.failed);
  ASSERT_EQ(result.notices.size(), 2u);
  EXPECT_EQ(result.notices[0].kind, SaveNotice::Kind::backup_kept);
  EXPECT_EQ(result.notices[0].path, "C:\\MENU\\ZOLT_APL.BAK");
  EXPECT_EQ(result.notices[1].kind, SaveNotice::Kind::write_failed);
  EXPECT_EQ(result.notices[1].path, "C:\\MENU\\ZOLT_SYS.CFG");
  EXPECT_EQ(result.notices[1].failure, WriteFailure::folder_in_the_way);
  EXPECT_FALSE(result.notices[1].existed);
  EXPECT_EQ(world.row_utf8(25), row);
  EXPECT_TRUE(world.front.tones.empty());
  EXPECT_EQ(table_file().size(), 9600u);                        // the table went through

  // A missing settings folder is reported once for both files.
  world.set_command_line("C C:\\NOWHERE");
  const SaveResult nowhere = save_tables(state(), TABLES_BOTH);
  EXPECT_TRUE(nowhere.failed);
  ASSERT_EQ(nowhere.notices.size(), 1u);
  EXPECT_EQ(nowhere.notices[0].kind, SaveNotice::Kind::folder_missing);
  EXPECT_EQ(nowhere.notices[0].path, "C:\\NOWHERE\\");
}

TEST_F(DataFilesTest, LoadReadsTheSettingsBeforeTheTableAndReplacesEveryValue) {
  std::vector<std::string> lines = default_lines();
  lines[test::line_index("definedDevices")] = " 1 ";
  lines[test::line_index("workEditor")] = "VZ";
  write_settings(lines);
  write_table(record_bytes(2, "BAT", "", "C:\\B", "B", 'b', 3) + blank_table().substr(96));
  state().settings.fastBootParameters = "STALE";
  state().table[0].launch_kind = 2;
  ASSERT_EQ(load_tables(state(), TABLES_BOTH), LOAD_DONE);
  EXPECT_EQ(state().settings.workEditor, "VZ");
  EXPECT_EQ(state().settings.fastBootParameters, "");            // every value comes from the file
  EXPECT_EQ(state().table[1].device_selection, 1);               // within the devices just read
  EXPECT_EQ(state().table[1].shortcut, 'B');
  EXPECT_EQ(state().shortcut_map[1], '1');
  EXPECT_EQ(state().table[0].launch_kind, 0);                    // record 0 is the blank record
  EXPECT_EQ(state().damaged_files, 0);
}

// A file that cannot be written (here: larger than the process may write,
// as on a full disk): the old file stays whole, row 25 says so until a key,
// and the next save goes through. The host layer itself ignores SIGXFSZ, so
// the write fails instead of ending the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

TEST_F(DataFilesTest, AFailedSaveKeepsTheOldFileAndTellsTheUser) {
  std::string old_table = blank_table();
  old_table.replace(0, 96, record_bytes(2, "OLD", "", "C:\\OLD", "OLD", 'O', 0));
  write_table(old_table);
  state().table[1].launch_kind = 3;
  Screen& screen = world.host->screen;
  screen.set_text_colour(5);
  screen.locate(25, 3);
  screen.print("ガイド行");
  screen.set_text_colour(6);
  screen.locate(4, 9);

  world.push_key(KEY_RETURN);
  {
    FileSizeLimit limit(1000);
    EXPECT_NE(save_and_tell(state(), TABLES_APPS), 0);
  }
  EXPECT_EQ(table_file(), old_table);
  EXPECT_EQ(menu_folder(), std::set<std::string>{"ZOLT_APL.CFG"});     // nothing left beside it
  ASSERT_EQ(world.front.tones.size(), 3u);                              // the error beep
  EXPECT_EQ(world.front.keys_left(), 0u);
  // Row 25, the cursor and the text colour are as they were.
  EXPECT_EQ(world.row_utf8(25).substr(0, 2 + 12), test::u8s(u8"  ガイド行"));
  EXPECT_EQ(world.text_colour_at(25, 3), 5);
  EXPECT_EQ(screen.cursor_row(), 4);
  EXPECT_EQ(screen.cursor_col(), 9);
  EXPECT_EQ(screen.text_colour(), 6);

  // The menu goes on, and the next save succeeds.
  EXPECT_EQ(save_and_tell(state(), TABLES_APPS), 0);
  EXPECT_EQ(table_file().substr(0, 2), std::string("\x03\x00", 2));

  state().table[1].launch_kind = 1;
  {
    // No key comes: the message stays on row 25 while the program waits.
    FileSizeLimit limit(1000);
    world.front.set_idle_limit_ms(2000);
    EXPECT_THROW(save_and_tell(state(), TABLES_APPS), HeadlessStall);
  }
  EXPECT_NE(world.row_utf8(25).find(test::u8s(u8"保存できません")), std::string::npos) << world.row_utf8(25);
  EXPECT_NE(world.row_utf8(25).find("C:\\MENU\\ZOLT_APL.CFG"), std::string::npos);
  EXPECT_EQ(table_file().substr(0, 2), std::string("\x03\x00", 2));
}

// What stopped a save is named: the row shows the cause and the path while
// the program waits for the key.
TEST(DataFilesFailure, AFailedSaveNamesItsCause) {
  struct Case {
    const char* name;
    void (*prepare)(MenuWorld&);
    rlim_t size_limit;             // 0 = none
    std::u8string_view cause;
  };
  const std::vector<Case> cases = {
      {"a folder in the way", [](MenuWorld& w) { w.make_dir("MENU/ZOLT_APL.CFG"); }, 0, u8"同名のディレクトリ"},
      {"a read-only file",
       [](MenuWorld& w) {
         w.write_file("MENU/ZOLT_APL.CFG", "old");
         std::filesystem::permissions(w.host_path("MENU/ZOLT_APL.CFG"), std::filesystem::perms::owner_read);
       },
       0, u8"読み出し専用"},
      {"no room (the file-size limit)", [](MenuWorld& w) { w.write_file("MENU/ZOLT_APL.CFG", "old"); }, 1000,
       u8"ディスクの空き不足"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuWorld w;
    w.make_dir("MENU");
    w.set_command_line("C C:\\MENU");
    c.prepare(w);
    w.front.set_idle_limit_ms(500);
    {
      std::optional<FileSizeLimit> limit;
      if (c.size_limit != 0) limit.emplace(c.size_limit);
      EXPECT_THROW(save_and_tell(*w.state, TABLES_APPS), HeadlessStall);   // waiting for the key
    }
    const std::string row = w.row_utf8(25);
    EXPECT_NE(row.find(test::u8s(c.cause)), std::string::npos) << row;
    EXPECT_NE(row.find("C:\\MENU\\ZOLT_APL.CFG"), std::string::npos) << row;
  }
}

TEST(DataFilesFailure, AMissingSettingsFolderIsToldOnceForBothFiles) {
  MenuWorld w;
  w.set_command_line("C C:\\NOWHERE");
  w.front.set_idle_limit_ms(500);
  w.push_key(KEY_RETURN);                              // one key: one message
  EXPECT_NE(save_and_tell(*w.state, TABLES_BOTH), 0);
  EXPECT_EQ(w.front.keys_left(), 0u);
  EXPECT_FALSE(w.exists("NOWHERE"));

  EXPECT_THROW(save_and_tell(*w.state, TABLES_BOTH), HeadlessStall);
  const std::string row = w.row_utf8(25);
  EXPECT_NE(row.find(test::u8s(u8"ディレクトリがありません")), std::string::npos) << row;
  EXPECT_NE(row.find("C:\\NOWHERE\\"), std::string::npos) << row;
  EXPECT_EQ(row.find(test::u8s(u8"元のまま")), std::string::npos) << row;   // there was no file to keep
}

// A damaged file loads, and its bytes are kept as .BAK before the first save
// replaces it; an older .BAK is replaced, and a good file never makes one.
TEST_F(DataFilesTest, DamagedFilesAreKeptAsBakBeforeTheFirstSave) {
  std::string short_table = blank_table().substr(0, 9599);
  short_table.replace(0, 96, record_bytes(2, "KEPT", "", "C:\\K", "K", 'K', 0));
  const std::string five_lines = join_crlf({"MIFES", "", "", "", " 7 "});
  write_table(short_table);
  world.write_file("MENU/ZOLT_SYS.CFG", five_lines);
  world.write_file("MENU/ZOLT_APL.BAK", "an older copy");
  ASSERT_EQ(load_tables(state(), TABLES_BOTH), LOAD_DONE);
  EXPECT_EQ(state().table[1].launch_kind, 2);
  EXPECT_EQ(state().table[100].launch_kind, 0);        // the record cut short
  EXPECT_EQ(state().settings.saverMinutes, 7);

  world.front.set_idle_limit_ms(500);
  world.push_key(KEY_RETURN);                          // one notice per file
  world.push_key(KEY_RETURN);
  ASSERT_EQ(save_and_tell(state(), TABLES_BOTH), 0);
  EXPECT_EQ(world.front.keys_left(), 0u);
  EXPECT_EQ(world.read_file("MENU/ZOLT_APL.BAK"), short_table);
  EXPECT_EQ(world.read_file("MENU/ZOLT_SYS.BAK"), five_lines);
  EXPECT_EQ(table_file().size(), 9600u);
  EXPECT_EQ(table_file().substr(0, 96), short_table.substr(0, 96));

  // Said once: the next saves go through without a notice and keep the copy.
  ASSERT_EQ(save_and_tell(state(), TABLES_BOTH), 0);
  EXPECT_EQ(world.read_file("MENU/ZOLT_APL.BAK"), short_table);
  EXPECT_EQ(menu_folder(), (std::set<std::string>{"ZOLT_APL.BAK", "ZOLT_APL.CFG", "ZOLT_SYS.BAK", "ZOLT_SYS.CFG"}));

  MenuWorld good;
  good.write_file("MENU/ZOLT_SYS.CFG", join_crlf(default_lines()));
  good.write_file("MENU/ZOLT_APL.CFG", blank_table());
  good.set_command_line("C C:\\MENU");
  ASSERT_EQ(load_tables(*good.state, TABLES_BOTH), LOAD_DONE);
  good.front.set_idle_limit_ms(500);
  ASSERT_EQ(save_and_tell(*good.state, TABLES_BOTH), 0);
  EXPECT_FALSE(good.exists("MENU/ZOLT_APL.BAK"));
  EXPECT_FALSE(good.exists("MENU/ZOLT_SYS.BAK"));
}

TEST_F(DataFilesTest, ADamagedFileWhoseCopyCannotBeWrittenIsNotReplaced) {
  const std::string short_table = blank_table().substr(0, 500);
  write_table(short_table);
  write_settings(default_lines());
  world.make_dir("MENU/ZOLT_APL.BAK");                 // nothing can be written there
  ASSERT_EQ(load_tables(state(), TABLES_BOTH), LOAD_DONE);
  world.front.set_idle_limit_ms(500);
  world.push_key(KEY_RETURN);
  EXPECT_NE(save_and_tell(state(), TABLES_APPS), 0);
  EXPECT_EQ(table_file(), short_table);
  EXPECT_EQ(world.front.keys_left(), 0u);
}

TEST_F(DataFilesTest, LeftoversOfAKilledSaveGoAndThoseOfARunningProgramStay) {
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  const std::string dead = ".ZOLT_APL.CFG.new-" + std::to_string(gone) + "-0";
  const std::string dead_bak = ".ZOLT_SYS.BAK.new-" + std::to_string(gone) + "-3";
  const std::string alive = ".ZOLT_SYS.CFG.new-" + std::to_string(getppid()) + "-0";
  for (const std::string& name : {dead, dead_bak, alive, std::string(".OTHER.CFG.new-1-0"), std::string("ZOLT_APL.CFG")}) {
    world.write_file("MENU/" + name, "x");
  }
  remove_save_leftovers(state());
  EXPECT_EQ(menu_folder(), (std::set<std::string>{alive, ".OTHER.CFG.new-1-0", "ZOLT_APL.CFG"}));
}

// -- loading -----------------------------------------------------------------

TEST_F(DataFilesTest, MissingFilesAndDrivesThatAreNotReadyReportOne) {
  // No settings file: the table is read all the same, and the missing file
  // is named.
  write_table(record_bytes(2, "ONE", "", "C:\\1", "1", ' ', 0) + std::string(96 * 99, '\0'));
  EXPECT_EQ(load_tables(state(), TABLES_BOTH), LOAD_MISSING);
  EXPECT_EQ(state().table[1].launch_kind, 2);
  EXPECT_EQ(state().missing_files, TABLES_SETTINGS);

  // Settings without a table: the settings are read, then 1.
  std::vector<std::string> lines = default_lines();
  lines[0] = "MIFES";
  write_settings(lines);
  std::filesystem::remove(world.host_path("MENU/ZOLT_APL.CFG"));
  EXPECT_EQ(load_tables(state(), TABLES_BOTH), LOAD_MISSING);
  EXPECT_EQ(state().settings.workEditor, "MIFES");
  EXPECT_EQ(state().missing_files, TABLES_APPS);

  // The settings directory on a floppy drive without a medium.
  MenuWorld w({.floppy = true, .floppy_inserted = false});
  w.set_command_line("C A:\\");
  EXPECT_EQ(load_tables(*w.state, TABLES_BOTH), LOAD_MISSING);
  EXPECT_EQ(w.state->missing_files, TABLES_BOTH);
}

TEST_F(DataFilesTest, AFileThatExistsButCannotBeReadIsReportedAsSuch) {
  world.make_dir("MENU/ZOLT_SYS.CFG/X");
  EXPECT_EQ(load_tables(state(), TABLES_BOTH), LOAD_UNREADABLE);
  EXPECT_EQ(state().unreadable_file, "C:\\MENU\\ZOLT_SYS.CFG");

  MenuWorld w;
  w.write_file("MENU/ZOLT_SYS.CFG", join_crlf(default_lines()));
  w.make_dir("MENU/ZOLT_APL.CFG/X");
  w.set_command_line("C C:\\MENU");
  EXPECT_EQ(load_tables(*w.state, TABLES_BOTH), LOAD_UNREADABLE);
  EXPECT_EQ(w.state->unreadable_file, "C:\\MENU\\ZOLT_APL.CFG");
}

TEST_F(DataFilesTest, RemoveStaleFilesDeletesTheFourHandOverFilesOnly) {
  for (const char* name : {"ZOLT_BAT.BAT", "zolt_dev.cfg", "AUTOEXEC.TMP", "CONFIG.TMP", "AUTOEXEC.BAT", "CONFIG.SYS"}) {
    world.write_file(name, "x");
  }
  remove_stale_files(state());
  EXPECT_FALSE(world.exists("ZOLT_BAT.BAT"));
  EXPECT_FALSE(world.exists("zolt_dev.cfg"));
  EXPECT_FALSE(world.exists("AUTOEXEC.TMP"));
  EXPECT_FALSE(world.exists("CONFIG.TMP"));
  EXPECT_TRUE(world.exists("AUTOEXEC.BAT"));
  EXPECT_TRUE(world.exists("CONFIG.SYS"));
  remove_stale_files(state());   // nothing left to delete: no error
}

}  // namespace
}  // namespace zolt
