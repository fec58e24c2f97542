// The command line, the file locations, and the two data files.
#include "menu/core/data_files.h"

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

#include "menu/core/menu_state.h"
#include "menu/core/save_failure.h"
#include "menu/menu_fixture.h"
#include "menu/ui/keys.h"

namespace zolt {
namespace {

using test::MenuTest;
using test::MenuWorld;

// Marks a switch in the expected words below: a word begun by "/" or "-" is stored with this byte
// in place of that character, in capitals.
const std::string ESC = "\x1b";

// -- trim, command line, paths, entry numbers -----------------------------------

TEST(Trim, RemovesBothBlanksAtBothEndsOnly) {
  // Texts are Shift-JIS bytes, where a full-width blank is 81 40. Trimming from the right must
  // therefore respect character boundaries: once the last blank of "求@ " is gone, the text ends in
  // 81 40, but the 81 is the second byte of 求, so nothing more may be cut.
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

TEST(CommandArgument, ParsesWordsAsTheCommandLineReaderDoes) {
  // Each list of words ends with the word expected after the last real one, mostly "", so a case
  // also fails when the parser yields a word too many.
  struct Case { std::string line; std::vector<std::string> words; };   // words 1, 2, ...
  // A switch character ends the word in progress even without a blank before it, so "C:\MY-DIR"
  // gives C:\MY and a switch DIR. Inside quotes, separators and "|" are plain text. Outside them
  // "<", ">", "|" and a zero byte end the whole line, which is why the F after "D<E" is never
  // seen.
  const std::vector<Case> cases = {
      {"", {"", ""}},
      {"C C:\\MENU", {"C", "C:\\MENU", ""}},
      {"   c  c:\\menu\\", {"C", "C:\\MENU\\", ""}},
      {"C \"C:\\MY DIR\"", {"C", "C:\\MY DIR", ""}},
      {"C \"C:\\MY DIR", {"C", "C:\\MY DIR", ""}},              // a quote left open
      {"C A\"B C\"D", {"C", "AB CD", ""}},
      {"C \"\" D", {"C", "", "D"}},
      {"C A' B'\"", {"C", "A B\"", ""}},                       // apostrophe: next character as it is
      {"C D'", {"C", "D", ""}},
      {"C C:\\MY-DIR", {"C", "C:\\MY", ESC + "DIR"}},
      {"C /x -y", {"C", ESC + "X", ESC + "Y"}},
      {"C a/b", {"C", "A", ESC + "B"}},
      {"-S C", {ESC + "S", "C", ""}},
      {"C,D;E\tF", {"C", "D", "E", "F"}},
      {"C ,; \t D", {"C", "D", ""}},
      {"C D<E F", {"C", "D", ""}},
      {"C D>E", {"C", "D", ""}},
      {"C D|E", {"C", "D", ""}},
      {std::string("C D\0E", 5), {"C", "D", ""}},
      {"C \"D|E\"", {"C", "D|E", ""}},
      {"c ヂポ e", {"C", "ヂポ", "E"}},                         // 83 61 and 83 7C stay as they are
  };
  for (const Case& c : cases) {
    // A new world for each line is needed because the words are parsed once per state and then
    // kept.
    MenuWorld world;
    world.set_command_line(c.line);
    for (std::size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_EQ(command_argument(*world.state, static_cast<int>(i + 1)), c.words[i])
          << "line \"" << c.line << "\" word " << i + 1;
    }
    // Words count from 1; number 0 is not an error but reads as empty.
    EXPECT_EQ(command_argument(*world.state, 0), "");
  }
}

TEST(CommandArgument, KeepsTwentyWordsParsedOnce) {
  MenuWorld world;
  std::string line;
  // The line holds 25 words, "1" to "25", so each word equals its own number and a shift by one
  // would show. Word 20 is the last one kept; 21 and negative numbers read as empty.
  for (int i = 1; i <= 25; ++i) line += std::to_string(i) + " ";
  world.set_command_line(line);
  EXPECT_EQ(command_argument(*world.state, 20), "20");
  EXPECT_EQ(command_argument(*world.state, 21), "");
  EXPECT_EQ(command_argument(*world.state, -1), "");
  world.state->raw_command_line = "X Y";    // the words were taken at the first call
  EXPECT_EQ(command_argument(*world.state, 1), "1");
}

TEST(BuildPath, FormsEveryFileKind) {
  struct Case { std::string line; std::string extension; int kind; std::string path; };
  // The second word gives the folder of the settings, table and device files, and a "\" is added
  // unless the last character is one. The first word gives only its first letter, as the drive of
  // the hand-over files: "DRIVE" means D:. The numbered device files run from C01 to C16 with the
  // number being the kind minus 5, so kind 15 is C10, 21 is C16, and 22 has no path.
  const std::vector<Case> cases = {
      {"", "TMP", FILE_SETTINGS, "\\ZOLT_SYS.CFG"},
      {"", "TMP", FILE_TABLE, "\\ZOLT_APL.CFG"},
      {"", "TMP", FILE_HANDOVER_BATCH, "C:\\ZOLT_BAT.BAT"},      // no words: the current drive
      {"C C:\\MENU\\", "TMP", FILE_SETTINGS, "C:\\MENU\\ZOLT_SYS.CFG"},
      {"C C:\\MENU", "TMP", FILE_SETTINGS, "C:\\MENU\\ZOLT_SYS.CFG"},
      {"c c:\\menu", "TMP", FILE_TABLE, "C:\\MENU\\ZOLT_APL.CFG"},
      {"C \"C:\\MY DIR\"", "TMP", FILE_TABLE, "C:\\MY DIR\\ZOLT_APL.CFG"},
      {"C \"  C:\\X  \"", "TMP", FILE_SETTINGS, "C:\\X\\ZOLT_SYS.CFG"},
      {"C C:\\MY-DIR", "TMP", FILE_SETTINGS, "C:\\MY\\ZOLT_SYS.CFG"},
      {"C C:\\ソ", "TMP", FILE_SETTINGS, "C:\\ソ\\ZOLT_SYS.CFG"},     // 83 5C does not end in "\"
      {"D C:\\MENU", "TMP", FILE_HANDOVER_BATCH, "D:\\ZOLT_BAT.BAT"},
      {"D C:\\MENU", "TMP", FILE_DEVICE_LIST, "D:\\ZOLT_DEV.CFG"},
      {"D C:\\MENU", "TMP", FILE_TEMP_AUTOEXEC, "D:\\AUTOEXEC.TMP"},
      {"d C:\\MENU", "bcd", FILE_TEMP_CONFIG, "D:\\CONFIG.BCD"},
      {"DRIVE C:\\MENU", "TMP", FILE_TEMP_CONFIG, "D:\\CONFIG.TMP"},
      {"D C:\\MENU", "TMP", FILE_DEVICE_FIRST, "C:\\MENU\\ZOLT_DEV.C01"},
      {"D C:\\MENU", "TMP", 15, "C:\\MENU\\ZOLT_DEV.C10"},
      {"D C:\\MENU", "TMP", 21, "C:\\MENU\\ZOLT_DEV.C16"},
      {"D C:\\MENU", "TMP", 22, ""},
      {"D C:\\MENU", "TMP", -1, ""},
  };
  for (const Case& c : cases) {
    MenuWorld world;
    world.set_command_line(c.line);
    // Only the two temporary startup files take this extension, in capitals: "bcd" gives
    // CONFIG.BCD.
    world.state->startupExtension = c.extension;
    EXPECT_EQ(build_path(*world.state, c.kind), c.path) << c.line << " kind " << c.kind;
  }
}

TEST(EntryNumbers, ConvertBetweenPagesRowsAndNumbers) {
  struct Case { int page, row, n; };
  // A page has ten rows and both counts start at 1, so the number is (page - 1) * 10 + row: page
  // 4, row 7 is 37. Numbers 10 and 100 are the edge cases, since the tenth row still belongs to
  // the page it closes and a plain n / 10 + 1 would give the next one.
  for (const Case& c : std::vector<Case>{{1, 1, 1}, {1, 10, 10}, {2, 1, 11}, {10, 10, 100}, {4, 7, 37}}) {
    EXPECT_EQ(entry_number(c.page, c.row), c.n);
    EXPECT_EQ(page_of(c.n), c.page);
    EXPECT_EQ(row_of(c.n), c.row);
  }
  // Number 0 stands for no entry, and both conversions keep it 0 rather than giving a row on page
  // 1.
  EXPECT_EQ(page_of(0), 0);
  EXPECT_EQ(row_of(0), 0);
}

// -- file helpers -------------------------------------------------------------

// 37 lines of a settings file as a test writes it (values as they stand).
std::vector<std::string> default_lines() {
  // The index is the file line less one. The four numbers are the saver minutes (4), the device
  // mask (33), the selection colour (35) and the monochrome flag (36), written as a save writes
  // them: a blank in place of a plus sign and a blank behind.
  std::vector<std::string> lines(37);
  lines[4] = " 3 ";
  lines[33] = " 0 ";
  lines[35] = " 8 ";
  lines[36] = " 0 ";
  return lines;
}

std::string join_crlf(const std::vector<std::string>& lines) {
  std::string out;
  // The last line gets its CR LF too, so 37 strings give a file with 37 line ends.
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// Builds one 96-byte table record: kind at offset 0, name at 2, category at 34, directory at 60,
// extension at 90, shortcut at 93, devices at 94. Both numbers are stored low byte first, so
// devices 0x0105 become 05 01 and a kind of -1 becomes FF FF. Texts are padded to their full
// width, which keeps the later offsets fixed.
std::string record_bytes(int kind, const std::string& name, const std::string& category,
                         const std::string& directory, const std::string& extension, char shortcut,
                         unsigned devices) {
  std::string r;
  r.push_back(static_cast<char>(kind & 0xFF));
  r.push_back(static_cast<char>((kind >> 8) & 0xFF));
  r += sjis::pad(name, 32) + sjis::pad(category, 26) + sjis::pad(directory, 30) + sjis::pad(extension, 3);
  r.push_back(shortcut);
  r.push_back(static_cast<char>(devices & 0xFF));
  r.push_back(static_cast<char>((devices >> 8) & 0xFF));
  return r;
}

// The 92 blanks cover the four texts (32 + 26 + 30 + 3 = 91) and the shortcut; the zero bytes
// around them are the kind and the device selection. The zeros are built by count because a
// literal would stop at the first one.
const std::string BLANK_RECORD = std::string(2, '\0') + std::string(92, ' ') + std::string(2, '\0');

std::string blank_table() {
  std::string t;
  for (int i = 0; i < 100; ++i) t += BLANK_RECORD;
  return t;
}

// Starts each test with an empty C:\MENU named on the command line. The host path "MENU/..." and
// the menu's path "C:\MENU\..." are the same place, so a test can write a file on one side and
// check it on the other.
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
  // Lists every name in the folder, those with a leading dot included, so that a temporary file
  // left by a save is noticed. A set makes the comparison independent of the order in which the
  // host returns the names.
  std::set<std::string> menu_folder() {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(world.host_path("MENU"))) names.insert(e.path().filename());
    return names;
  }
};

// -- saving ------------------------------------------------------------------

TEST_F(DataFilesTest, SettingsFileHasTheExactLinesAndNumberForms) {
  Settings& s = state().settings;
  s.workEditor = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";                 // 31 bytes: the first 30 are kept
  s.configEditor = "ＶＺエディタ";
  s.filer = std::string(29, 'F') + "あ";                            // the cut would split "あ": dropped
  s.externalSaver = "";
  s.saverMinutes = 3;
  // One byte over the width of 3; it is saved as "SYS".
  s.otherSystemExtension = "SYSX";
  s.externalCommands[0] = "$$E1 $$A";
  s.externalCommands[1] = "CMD \"A,B\"";
  s.timedLaunch = "12:3445";
  s.deviceNames[0] = "マウス";
  s.deviceNames[15] = "EMS";
  // 0x8001 is 32769, and less 65536 this is the -32767 expected on line index 33. A negative
  // number has its sign where the others have a blank.
  s.definedDevices = 0x8001;                                        // the 16-bit mask as a signed number
  s.fastBootParameters = "ODE5S ODE5O";
  // Saved as the remainder of 16, so 21 becomes 5.
  s.selectionColour = 21;
  // The remainder of 2 is taken as C++ does it, so -3 gives -1 and not 1. Loading turns that -1
  // into 1.
  s.monochrome = -3;                                                // remainders keep the sign
  ASSERT_EQ(save_and_tell(state(), TABLES_SETTINGS), 0);

  // Indexes left empty here stand for settings that are empty, and they still take up a line: the
  // position alone tells which setting a line belongs to. Quotes, commas and "$$" are written as
  // they are, without escapes.
  std::vector<std::string> lines(37);
  lines[0] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  lines[1] = "ＶＺエディタ";
  lines[2] = std::string(29, 'F');
  lines[4] = " 3 ";
  lines[5] = "SYS";
  lines[6] = "$$E1 $$A";
  lines[7] = "CMD \"A,B\"";
  lines[16] = "12:3445";
  lines[17] = "マウス";
  lines[32] = "EMS";
  lines[33] = "-32767 ";
  lines[34] = "ODE5S ODE5O";
  lines[35] = " 5 ";
  lines[36] = "-1 ";
  EXPECT_EQ(settings_file(), join_crlf(lines));
  EXPECT_FALSE(world.exists("MENU/ZOLT_APL.CFG"));                  // mask 1 writes the settings only
}

TEST_F(DataFilesTest, TableFileHoldsRecordsOneToHundredAtTheirOffsets) {
  // Record n is found at (n - 1) * 96 in the file, so record 1 is at 0 and record 100 at 9504,
  // which makes 9600 bytes in all.
  AppRecord& r = state().table[1];
  r.launch_kind = 2;
  set_field(r.name, sizeof r.name, "ワープロ");
  set_field(r.category, sizeof r.category, "エディタ");
  set_field(r.directory, sizeof r.directory, "C:\\WP");
  set_field(r.extension, sizeof r.extension, "WP1");
  r.shortcut = 'W';
  r.device_selection = 0x0105;
  state().table[100].launch_kind = 5;
  state().table[0].launch_kind = 3;                                 // record 0 is never saved
  ASSERT_EQ(save_and_tell(state(), TABLES_APPS), 0);

  const std::string file = table_file();
  ASSERT_EQ(file.size(), 9600u);
  EXPECT_EQ(file.substr(0, 96), record_bytes(2, "ワープロ", "エディタ", "C:\\WP", "WP1", 'W', 0x0105));
  EXPECT_EQ(file.substr(96, 96), BLANK_RECORD);
  // Only the kind of record 100 was set, so this also shows that a fresh record holds blanks in
  // its texts and zero devices.
  EXPECT_EQ(file.substr(9504, 96), record_bytes(5, "", "", "", "", ' ', 0));
  EXPECT_FALSE(world.exists("MENU/ZOLT_SYS.CFG"));
}

TEST_F(DataFilesTest, SavedValuesLoadBackUnchanged) {
  Settings& s = state().settings;
  // Quotes, a comma and a semicolon would be lost or split if the reader took the line apart as
  // fields.
  s.workEditor = "VZ \"A\",B;C";
  s.timedLaunch = "23:5900";
  s.deviceNames[3] = "ＲＳドライバ";
  s.saverMinutes = 999;
  // Stored as a signed 16-bit number, so the file holds -1 and the load must turn it back into
  // 65535.
  s.definedDevices = 0xFFFF;
  s.selectionColour = 13;
  s.monochrome = 1;
  // The record is chosen so that loading has nothing to normalise: directory and shortcut are in
  // capitals, and no device is selected, as kind 1 would lose it. Only then can the whole record
  // be compared byte for byte.
  AppRecord& r = state().table[42];
  r.launch_kind = 1;
  set_field(r.directory, sizeof r.directory, "C:\\GAME");
  r.shortcut = 'G';
  ASSERT_EQ(save_and_tell(state(), TABLES_BOTH), 0);

  // The bytes go into a second world with its own state, so every value checked below has come
  // through the files.
  MenuWorld again;
  again.write_file("MENU/ZOLT_SYS.CFG", settings_file());
  again.write_file("MENU/ZOLT_APL.CFG", table_file());
  again.set_command_line("C C:\\MENU");
  ASSERT_EQ(load_tables(*again.state, TABLES_BOTH), LOAD_DONE);
  const Settings& t = again.state->settings;
  EXPECT_EQ(t.workEditor, s.workEditor);
  EXPECT_EQ(t.timedLaunch, s.timedLaunch);
  EXPECT_EQ(t.deviceNames[3], s.deviceNames[3]);
  EXPECT_EQ(t.saverMinutes, 999);
  EXPECT_EQ(t.definedDevices, 0xFFFF);
  EXPECT_EQ(t.selectionColour, 13);
  EXPECT_EQ(t.monochrome, 1);
  EXPECT_EQ(std::memcmp(&again.state->table[42], &r, sizeof r), 0);
  // The map has one place per letter from A, so G is index 6. Loading sets it; it is not part of
  // either file.
  EXPECT_EQ(again.state->shortcut_map[6], '1');
}

// A file that cannot be written (here: larger than the process may write,
// as on a full disk): the old file stays whole, row 25 says so until a key,
// and the next save goes through. The host layer itself ignores SIGXFSZ, so
// the write fails instead of ending the test.
class FileSizeLimit {
 public:
  // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may raise
  // the soft one again without special rights. The limit holds for the whole process, so a scope
  // should cover the save and little else.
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
  // The old file differs from the table in memory, so the later comparison can tell an untouched
  // file from a rewritten one.
  std::string old_table = blank_table();
  old_table.replace(0, 96, record_bytes(2, "OLD", "", "C:\\OLD", "OLD", 'O', 0));
  write_table(old_table);
  state().table[1].launch_kind = 3;
  Screen& screen = world.host->screen;
  // Row 25 is written in colour 5, then colour and cursor are set to other values (6, and row 4,
  // column 9). The message must put back the row's text and colours as well as the current cursor
  // and colour, and distinct values keep one from passing for the other.
  screen.set_text_colour(5);
  screen.locate(25, 3);
  screen.print("ガイド行");
  screen.set_text_colour(6);
  screen.locate(4, 9);

  // The key must be queued before the save, which does not return until it has read one.
  world.push_key(KEY_RETURN);
  {
    // The table takes 9600 bytes, so the write fails part of the way through.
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
  // These are the two bytes of kind 3, the value set before the failed save: the failure left the
  // table in memory as it was.
  EXPECT_EQ(table_file().substr(0, 2), std::string("\x03\x00", 2));

  // Changing the kind again lets the last check tell the file of the good save (03 00) from what
  // the failing save would have written (01 00).
  state().table[1].launch_kind = 1;
  {
    // No key comes: the message stays on row 25 while the program waits.
    FileSizeLimit limit(1000);
    // With no key queued, the wait ends in a HeadlessStall after this much idle time. Leaving by
    // the exception skips the restoring of row 25, so the message can be read afterwards.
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
  // Each case puts one obstacle in the way of the table file and names a part of the text that
  // must appear. The lambdas capture nothing, as they must to convert to plain function pointers.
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
         // The rights are cut after the file is written, as the write would need them itself.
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
      // Built in place on purpose: a temporary copied into the optional would put the old limit
      // back when it is destroyed, and the save would succeed. The inner block ends the limit
      // before the row is checked.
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
  // Both files fail for the same reason. A second message would find no key left and end in a
  // HeadlessStall, so the call returning at all shows there was only one.
  w.push_key(KEY_RETURN);                              // one key: one message
  EXPECT_NE(save_and_tell(*w.state, TABLES_BOTH), 0);
  EXPECT_EQ(w.front.keys_left(), 0u);
  // A save does not create the folder it misses.
  EXPECT_FALSE(w.exists("NOWHERE"));

  // Runs again without a key, because the first message was cleared when its key came and only a
  // stalled one can be read.
  EXPECT_THROW(save_and_tell(*w.state, TABLES_BOTH), HeadlessStall);
  const std::string row = w.row_utf8(25);
  EXPECT_NE(row.find(test::u8s(u8"ディレクトリがありません")), std::string::npos) << row;
  // The path shown is that of the folder, with its closing "\", not that of either file.
  EXPECT_NE(row.find("C:\\NOWHERE\\"), std::string::npos) << row;
  EXPECT_EQ(row.find(test::u8s(u8"元のまま")), std::string::npos) << row;   // there was no file to keep
}

// A damaged file loads, and its bytes are kept as .BAK before the first save
// replaces it; an older .BAK is replaced, and a good file never makes one.
TEST_F(DataFilesTest, DamagedFilesAreKeptAsBakBeforeTheFirstSave) {
  // One byte short of 9600, the smallest damage possible: record 100 has 95 bytes and counts as
  // missing, while the 99 before it load normally.
  std::string short_table = blank_table().substr(0, 9599);
  short_table.replace(0, 96, record_bytes(2, "KEPT", "", "C:\\K", "K", 'K', 0));
  // Five lines instead of 37 also count as damage, though the load takes what is there, such as
  // the 7 minutes of the fifth line.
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
  // The notices do not make the save fail: it still returns 0, and both files are replaced by full
  // ones.
  ASSERT_EQ(save_and_tell(state(), TABLES_BOTH), 0);
  EXPECT_EQ(world.front.keys_left(), 0u);
  EXPECT_EQ(world.read_file("MENU/ZOLT_APL.BAK"), short_table);
  EXPECT_EQ(world.read_file("MENU/ZOLT_SYS.BAK"), five_lines);
  EXPECT_EQ(table_file().size(), 9600u);
  EXPECT_EQ(table_file().substr(0, 96), short_table.substr(0, 96));

  // Said once: the next saves go through without a notice and keep the copy.
  ASSERT_EQ(save_and_tell(state(), TABLES_BOTH), 0);
  // Had the second save made a copy again, the .BAK would now hold the repaired 9600 bytes and the
  // damaged original would be lost.
  EXPECT_EQ(world.read_file("MENU/ZOLT_APL.BAK"), short_table);
  EXPECT_EQ(menu_folder(), (std::set<std::string>{"ZOLT_APL.BAK", "ZOLT_APL.CFG", "ZOLT_SYS.BAK", "ZOLT_SYS.CFG"}));

  // No key is queued for the undamaged files, so a notice here would stall and fail the test.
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
  // 500 bytes are five whole records (480) and 20 bytes of a sixth.
  const std::string short_table = blank_table().substr(0, 500);
  write_table(short_table);
  write_settings(default_lines());
  world.make_dir("MENU/ZOLT_APL.BAK");                 // nothing can be written there
  ASSERT_EQ(load_tables(state(), TABLES_BOTH), LOAD_DONE);
  world.front.set_idle_limit_ms(500);
  world.push_key(KEY_RETURN);
  // As the copy cannot be made, the save gives up before touching the table, reports it with one
  // message and returns non-zero. The damaged file stays the only copy of its bytes.
  EXPECT_NE(save_and_tell(state(), TABLES_APPS), 0);
  EXPECT_EQ(table_file(), short_table);
  EXPECT_EQ(world.front.keys_left(), 0u);
}

TEST_F(DataFilesTest, LeftoversOfAKilledSaveGoAndThoseOfARunningProgramStay) {
  // Gets a process number that belongs to no running process. The child leaves by _exit so that it
  // runs none of the test program's exit handlers, and waitpid is needed because an ended child
  // still counts as existing until it is collected.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  ASSERT_GT(gone, 0);
  waitpid(gone, nullptr, 0);
  // A temporary name is a dot, the file's name, ".new-", the number of the process that wrote it
  // and a counter. The process number decides whether the file may go.
  const std::string dead = ".ZOLT_APL.CFG.new-" + std::to_string(gone) + "-0";
  const std::string dead_bak = ".ZOLT_SYS.BAK.new-" + std::to_string(gone) + "-3";
  // The parent is certainly running and is not this process, so it stands for another program in
  // the middle of a save.
  const std::string alive = ".ZOLT_SYS.CFG.new-" + std::to_string(getppid()) + "-0";
  for (const std::string& name : {dead, dead_bak, alive, std::string(".OTHER.CFG.new-1-0"), std::string("ZOLT_APL.CFG")}) {
    world.write_file("MENU/" + name, "x");
  }
  remove_save_leftovers(state());
  EXPECT_EQ(menu_folder(), (std::set<std::string>{alive, ".OTHER.CFG.new-1-0", "ZOLT_APL.CFG"}));
}

// -- loading -----------------------------------------------------------------

TEST_F(DataFilesTest, LoadNormalisesEveryRecord) {
  std::vector<std::string> lines = default_lines();
  // Selections are cut down to the defined devices, so the table depends on the settings loaded
  // with it: with mask 1, a selection of 5 loads as 1 and so does 0xFFFF.
  lines[33] = " 1 ";                                                    // definedDevices: device 1
  write_settings(lines);
  struct Case {
    std::string input;                  // the record in the file
    int kind;                           // what loads
    std::string directory, extension;
    char shortcut;
    unsigned devices;
  };
  // Kinds 6 and 7 load as 2 and 3, -1 as 3, and 4 as an empty entry, while 9 and 13 stay. Kind 3
  // loses its directory, extension, shortcut and devices; kinds 1 and 9 lose their devices. A
  // shortcut must be a letter, is made a capital and goes to the first entry that asks for it, so
  // the order of the records matters.
  const std::vector<Case> cases = {
      /* 1 */ {record_bytes(0, "GONE", "X", "C:\\X", "X", 'X', 7), 0, "", "", ' ', 0},
      /* 2 */ {record_bytes(1, "ZOL", "", "c:\\wp", "wp1", 'k', 3), 1, "C:\\WP", "WP1", 'K', 0},
      /* 3 */ {record_bytes(2, "BAT", "", "C:\\B", "B", 'K', 5), 2, "C:\\B", "B", ' ', 1},   // K is taken by 2
      /* 4 */ {record_bytes(3, "TITLE", "", "C:\\T", "T", 'Q', 5), 3, "", "", ' ', 0},
      /* 5 */ {record_bytes(4, "FOUR", "", "C:\\F", "F", 'F', 0), 0, "", "", ' ', 0},
      /* 6 */ {record_bytes(5, "SYS", "", "C:\\S", "S", '7', 0), 5, "C:\\S", "S", ' ', 0},    // a digit
      /* 7 */ {record_bytes(6, "SIX", "", "C:\\6", "6", 'q', 0xFFFF), 2, "C:\\6", "6", 'Q', 1},
      /* 8 */ {record_bytes(7, "SEVEN", "", "C:\\7", "7", 'Z', 0), 3, "", "", ' ', 0},
      /* 9 */ {record_bytes(2, "ZED", "", "C:\\Z", "Z", 'Z', 0), 2, "C:\\Z", "Z", 'Z', 0},     // 8 took no letter
      /* 10 */ {record_bytes(9, "NINE", "", "C:\\9", "9", ' ', 1), 9, "C:\\9", "9", ' ', 0},      // kind kept
      /* 11 */ {record_bytes(-1, "MINUS", "", "C:\\M", "M", 'M', 1), 3, "", "", ' ', 0},
      /* 12 */ {record_bytes(1, "KANA", "", "c:\\ヂ", "ヂ", ' ', 0), 1, "C:\\ヂ", "ヂ", ' ', 0},
      /* 13 */ {record_bytes(2, "LEAD", "", "C:\\L", "L", '\x8b', 0), 2, "C:\\L", "L", ' ', 0},
      /* 14 */ {record_bytes(13, "THIRTEEN", "", "C:\\D", "D", 'A', 0), 13, "C:\\D", "D", ' ', 0},  // A was marked before
  };
  std::string table;
  for (const Case& c : cases) table += c.input;
  // The other 86 records are all zero bytes rather than blanks, which brings the file to its full
  // 9600 bytes.
  table += std::string(96 * (100 - cases.size()), '\0');
  write_table(table);
  state().shortcut_map[0] = '1';                                        // load_tables does not clear the map
  // Record 0 has no place in the file, so the load itself must blank it.
  state().table[0].launch_kind = 2;

  ASSERT_EQ(load_tables(state(), TABLES_BOTH), LOAD_DONE);
  EXPECT_EQ(std::memcmp(&state().table[0], &BLANK_RECORD[0], 96), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const AppRecord& r = state().table[i + 1];
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(r.launch_kind, c.kind);
    EXPECT_EQ(field_text(r.directory, 30), sjis::pad(c.directory, 30));
    EXPECT_EQ(field_text(r.extension, 3), sjis::pad(c.extension, 3));
    EXPECT_EQ(r.shortcut, c.shortcut);
    EXPECT_EQ(r.device_selection, c.devices);
    if (c.kind != 0) {
      EXPECT_EQ(field_text(r.name, 32), c.input.substr(2, 32));   // names pass unchanged
    }
  }
  EXPECT_EQ(std::memcmp(&state().table[1], &BLANK_RECORD[0], 96), 0);
  // The marks are at index 0 for the A set beforehand, 10 for K (entry 2), 16 for Q (entry 7) and
  // 25 for Z (entry 9). F, T, M and the other refused letters leave no mark.
  EXPECT_EQ(state().shortcut_map, "10000000001000001000000001");

  // Saved again, the ZOL launches of kinds 9 and 13 keep their kind.
  ASSERT_EQ(save_and_tell(state(), TABLES_APPS), 0);
  const std::string saved = table_file();
  // Entry 10 starts at 9 * 96 and entry 14 at 13 * 96.
  EXPECT_EQ(saved.substr(9 * 96, 2), std::string("\x09\x00", 2));
  EXPECT_EQ(saved.substr(13 * 96, 2), std::string("\x0d\x00", 2));
  // The 91 bytes are the four texts. The compare stops before the shortcut because entry 14 lost
  // its A on loading.
  EXPECT_EQ(saved.substr(13 * 96 + 2, 91), cases[13].input.substr(2, 91));   // name to extension
}

TEST_F(DataFilesTest, SettingsLoadToDefinedValues) {
  struct Case {
    std::string name;
    std::string file;
    int saverMinutes, definedDevices, selectionColour, monochrome;
    std::string workEditor, configEditor;
  };
  // Changes single lines of the default file by index. A case that leaves a number alone therefore
  // expects the default: 3 minutes, mask 0, colour 8, monochrome 0.
  auto with = [](std::initializer_list<std::pair<int, std::string>> changes) {
    std::vector<std::string> lines = default_lines();
    for (const auto& [index, value] : changes) lines[static_cast<std::size_t>(index)] = value;
    return join_crlf(lines);
  };
  const std::string long_line(10000, 'L');
  // Lines that are absent give 0 or empty, not the defaults, so the two-line file has colour 0.
  // Minutes stay within 0 to 32767, the mask wraps (70000 - 65536 = 4464), the colour is brought
  // into 0 to 15 (21 gives 5, -3 gives 13) and monochrome into 0 or 1. Byte 1A ends the file, so
  // the MIFES behind it is not read.
  const std::vector<Case> cases = {
      {"plain", with({{0, "VZ"}, {1, "MIFES"}, {35, " 21 "}, {36, " 3 "}}), 3, 0, 5, 1, "VZ", "MIFES"},
      {"blanks and full-width blanks trimmed", with({{0, " 　VZ　 "}, {4, "　10　"}}), 10, 0, 8, 0, "VZ", ""},
      {"LF line ends", "VZ\nMIFES\n\n\n 7 \n", 7, 0, 0, 0, "VZ", "MIFES"},
      {"two lines only", "VZ\r\nMIFES\r\n", 0, 0, 0, 0, "VZ", "MIFES"},
      {"empty file", "", 0, 0, 0, 0, "", ""},
      {"no numbers", with({{4, "abc"}, {33, ""}, {35, "-"}, {36, "x1"}}), 0, 0, 0, 0, "", ""},
      {"digits then text", with({{4, " 12abc"}, {35, "+7"}}), 12, 0, 7, 0, "", ""},
      {"overflowing numbers", with({{4, "99999999999999999999999"}, {33, "65535"}}), 32767, 0xFFFF, 8, 0, "", ""},
      {"16-bit mask wraps", with({{33, "70000"}}), 3, 70000 % 65536, 8, 0, "", ""},
      {"negative mask", with({{33, "-1"}}), 3, 0xFFFF, 8, 0, "", ""},
      {"negative values", with({{4, "-5"}, {35, "-3"}, {36, "-1"}}), 0, 0, 13, 1, "", ""},
      {"a line of 10,000 bytes", with({{0, long_line}, {1, long_line}}), 3, 0, 8, 0, long_line.substr(0, 30), long_line.substr(0, 30)},
      {"cut inside a double-byte character", with({{0, std::string(29, 'A') + "あ"}}), 3, 0, 8, 0, std::string(29, 'A'), ""},
      {"end-of-file mark", "VZ\r\n\x1aMIFES\r\n", 0, 0, 0, 0, "VZ", ""},
      {"lines beyond 37 ignored", with({}) + "EXTRA\r\nMORE\r\n", 3, 0, 8, 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuWorld w;
    w.write_file("MENU/ZOLT_SYS.CFG", c.file);
    w.set_command_line("C C:\\MENU");
    // No case fills this line, so the old text must be gone after each load, also when the file
    // stops long before it.
    w.state->settings.fastBootParameters = "STALE";
    ASSERT_EQ(load_tables(*w.state, TABLES_SETTINGS), LOAD_DONE);
    const Settings& s = w.state->settings;
    EXPECT_EQ(s.saverMinutes, c.saverMinutes);
    EXPECT_EQ(s.definedDevices, c.definedDevices);
    EXPECT_EQ(s.selectionColour, c.selectionColour);
    EXPECT_EQ(s.monochrome, c.monochrome);
    EXPECT_EQ(s.workEditor, c.workEditor);
    EXPECT_EQ(s.configEditor, c.configEditor);
    EXPECT_NE(s.fastBootParameters, "STALE");     // every value comes from the file
  }

  // Binary data: every value within its width and range.
  std::string binary;
  // A fixed formula spreads the bytes over many values yet gives the same data on every run, so a
  // failure can be repeated.
  for (int i = 0; i < 4000; ++i) binary.push_back(static_cast<char>((i * 37 + i / 7) & 0xFF));
  MenuWorld w;
  w.write_file("MENU/ZOLT_SYS.CFG", binary);
  w.set_command_line("C C:\\MENU");
  ASSERT_EQ(load_tables(*w.state, TABLES_SETTINGS), LOAD_DONE);
  const Settings& s = w.state->settings;
  // The limits are the widths of the settings in bytes: 30 for an editor, 3 for an extension, 7
  // for the timed launch, 26 for a device name.
  EXPECT_LE(s.workEditor.size(), 30u);
  EXPECT_LE(s.otherSystemExtension.size(), 3u);
  EXPECT_LE(s.timedLaunch.size(), 7u);
  for (const std::string& name : s.deviceNames) EXPECT_LE(name.size(), 26u);
  EXPECT_GE(s.saverMinutes, 0);
  EXPECT_TRUE(s.selectionColour >= 0 && s.selectionColour <= 15);
  EXPECT_TRUE(s.monochrome == 0 || s.monochrome == 1);
  EXPECT_TRUE(s.definedDevices >= 0 && s.definedDevices <= 0xFFFF);
}

TEST_F(DataFilesTest, ShortAndLongTableFilesLoadAsFarAsTheyGo) {
  write_settings(default_lines());
  std::string table = record_bytes(2, "ONE", "", "C:\\1", "1", 'A', 0) + record_bytes(2, "TWO", "", "C:\\2", "2", 'B', 0);
  table += record_bytes(2, "PART", "", "C:\\3", "3", 'C', 0).substr(0, 50);   // a partial third record
  write_table(table);
  ASSERT_EQ(load_tables(state(), TABLES_BOTH), LOAD_DONE);
  EXPECT_EQ(state().table[2].launch_kind, 2);
  // The 50 bytes do hold a kind and a name, but an incomplete record is dropped as a whole, and
  // its shortcut C is not marked either.
  EXPECT_EQ(state().table[3].launch_kind, 0);
  EXPECT_EQ(state().table[100].launch_kind, 0);
  EXPECT_EQ(state().shortcut_map.substr(0, 3), "110");

  MenuWorld w;
  w.write_file("MENU/ZOLT_SYS.CFG", join_crlf(default_lines()));
  std::string longer = blank_table();
  // Record 100 is the last that counts. If the 5000 bytes behind it were read as records, they
  // would run past the end of the table.
  longer.replace(99 * 96, 96, record_bytes(3, "LAST", "", "", "", ' ', 0));
  w.write_file("MENU/ZOLT_APL.CFG", longer + std::string(5000, '\x01'));
  w.set_command_line("C C:\\MENU");
  ASSERT_EQ(load_tables(*w.state, TABLES_BOTH), LOAD_DONE);
  EXPECT_EQ(w.state->table[100].launch_kind, 3);
}

TEST_F(DataFilesTest, MissingFilesAndDrivesThatAreNotReadyReportOne) {
  // No settings file: the table is read all the same, and the missing file
  // is named.
  write_table(record_bytes(2, "ONE", "", "C:\\1", "1", ' ', 0) + std::string(96 * 99, '\0'));
  EXPECT_EQ(load_tables(state(), TABLES_BOTH), LOAD_MISSING);
  EXPECT_EQ(state().table[1].launch_kind, 2);
  // missing_files uses the same mask values as the request, so it can name one file or both.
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
  // Creating X below it makes ZOLT_SYS.CFG a folder: the name exists but cannot be read as a file.
  // The table is missing as well here, and the unreadable file decides the result.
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
  // The files lie in the root of C:, the drive of the first word, not in the menu's folder. One
  // name is in small letters because DOS names ignore case and the removal must find it all the
  // same. The real AUTOEXEC.BAT and CONFIG.SYS share their base names with the temporary ones and
  // must survive.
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
