// register_application through key scripts on the headless host: each field's
// check, the launch kinds, the registration test, the start-up-file question
// and its editors, the directory browser, and what the form shows.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/model/data_files.h"
#include "menu/program/main_menu_fixture.h"
#include "menu/screens/settings/application_registration.h"
#include "menu/ui/keys.h"

namespace zolt::testing_main_menu {
namespace {

// What the user types into each field, field by field; each ends with RETURN.
struct Form {
  std::string name = "GAME";
  std::string category = "RPG";
  std::vector<std::string> kind_keys = {" "};   // advances of the launch kind (default: batch launch)
  std::string directory = "C:\\GAMES";
  std::string extension = "GAM";
  std::string shortcut = "";
};

// One record as the tests compare it.
struct Written {
  int kind = 0;
  std::string name, category, directory, extension;
  char shortcut = ' ';
  bool operator==(const Written&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Written& w) {
  return out << w.kind << " [" << w.name << "] [" << w.category << "] [" << w.directory << "] [" << w.extension
             << "] [" << w.shortcut << "]";
}

class Registration : public MainMenuTest {
 protected:
  void SetUp() override {
    MainMenuTest::SetUp();
    for (const char* file : {"GAMES/AUTOEXEC.GAM", "GAMES/CONFIG.GAM", "GAMES/AUTOEXEC.DAT", "AUTOEXEC.GAM"}) {
      write_on_c(file, "REM\r\n");
    }
    world().make_dir("MY GAMES");
    world().make_dir("A+B");
    write_on_c(test::u8s(u8"ソフト/表/AUTOEXEC.GAM"), "REM\r\n");
    // Entry 35 holds the letter K.
    set_entry(35, 2, "KAPPA", 'K', "C:\\GAMES", "GAM");
    state().shortcut_map[static_cast<std::size_t>('K' - 'A')] = '1';
    state().settings.workEditor = "VZ";
    state().settings.configEditor = "";
  }

  void type(const std::string& text) { world().push_text(text); }
  void keys(const std::vector<std::string>& codes) { world().push_keys(codes); }
  void fill(const Form& f) {
    for (const std::string* text : {&f.name, &f.category}) {
      type(*text);
      keys({KEY_RETURN});
    }
    keys(f.kind_keys);
    keys({KEY_RETURN});
    for (const std::string* text : {&f.directory, &f.extension, &f.shortcut}) {
      type(*text);
      keys({KEY_RETURN});
    }
  }

  Written record(int n) {
    const AppRecord& r = state().table[static_cast<std::size_t>(n)];
    return {r.launch_kind, trim(field_text(r.name, 32)), trim(field_text(r.category, 26)),
            trim(field_text(r.directory, 30)), trim(field_text(r.extension, 3)), r.shortcut};
  }
  char map_of(char letter) { return state().shortcut_map[static_cast<std::size_t>(letter - 'A')]; }
};

struct Case {
  const char* what;
  Form form;
  int result;
  Written written;   // for result 1: entry 4 as written
};

TEST_F(Registration, FieldsAreCheckedWhenLeft) {
  const Written batch{2, "GAME", "RPG", "C:\\GAMES", "GAM", ' '};
  auto with = [&](auto change) {
    Written w = batch;
    change(w);
    return w;
  };
  const std::vector<Case> cases = {
      {"a batch launch", {}, 1, batch},
      {"c:\\games\\ becomes C:\\GAMES", {.directory = "c:\\games\\"}, 1, batch},
      {"C:\\ becomes C:", {.directory = "C:\\"}, 1, with([](Written& w) { w.directory = "C:"; })},
      {"a directory without a drive letter", {.directory = "GAMES"}, 0, {}},
      {"a directory that does not exist", {.directory = "C:\\NOPE"}, 0, {}},
      {"a folder name with a blank", {.directory = "C:\\MY GAMES"}, 0, {}},
      {"a folder name DOS does not accept", {.directory = "C:\\A+B"}, 0, {}},
      {"a name whose second byte is 5Ch, with a trailing \\", {.directory = "c:\\ソフト\\表\\"}, 1,
       with([](Written& w) { w.directory = "C:\\ソフト\\表"; })},
      {"a name whose last byte is the second byte 5Ch", {.directory = "C:\\ソフト\\表"}, 1,
       with([](Written& w) { w.directory = "C:\\ソフト\\表"; })},
      {"the extension bat", {.extension = "bat"}, 0, {}},
      {"the extension dat becomes DAT", {.extension = "dat"}, 1, with([](Written& w) { w.extension = "DAT"; })},
      {"an extension with a blank", {.extension = "A B"}, 0, {}},
      {"a free letter", {.shortcut = "g"}, 1, with([](Written& w) { w.shortcut = 'G'; })},
      {"a letter another entry uses", {.shortcut = "k"}, 1, batch},
      {"a digit as letter", {.shortcut = "5"}, 1, batch},
      {"a full-width letter", {.shortcut = "Ｇ"}, 1, batch},
      {"an empty name", {.name = "  "}, 0, {}},
      {"name and category trimmed", {.name = "　GAME ", .category = " RPG　"}, 1, batch},
      {"an empty directory", {.directory = ""}, 0, {}},
      {"an empty extension", {.extension = ""}, 0, {}},
      {"a dummy title without directory and extension", {.kind_keys = {" ", " "}, .directory = "", .extension = ""},
       1, {3, "GAME", "RPG", "", "", ' '}},
      {"a dummy title keeps no directory, extension or letter", {.kind_keys = {" ", " "}, .shortcut = "g"}, 1,
       {3, "GAME", "RPG", "", "", ' '}},
      {"launch kind 1 without advancing", {.kind_keys = {}}, 1, with([](Written& w) { w.kind = 1; })},
      {"full-width blank, cursor right and left advance the kind", {.kind_keys = {"　", KEY_RIGHT, KEY_LEFT}}, 1,
       with([](Written& w) { w.kind = 5; })},
      {"after 5 comes 1", {.kind_keys = {" ", " ", " ", " "}}, 1, with([](Written& w) { w.kind = 1; })},
      {"other keys leave the kind", {.kind_keys = {"x", KEY_ROLL_UP}}, 1, with([](Written& w) { w.kind = 1; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    fill(c.form);
    // A refused registration beeps and goes back to field 1: ESC there.
    if (c.result == 0) keys({KEY_ESC});
    const bool asks = c.result == 1 && (c.written.kind & 3) != 3;
    if (asks) keys({KEY_RETURN});   // the question, answered with its default "しない"
    EXPECT_EQ(register_application(state(), 4), c.result);
    EXPECT_EQ(front().keys_left(), 0u);
    EXPECT_EQ(sounds(), c.result == 1 ? "" : "B");
    EXPECT_EQ(record(4), c.result == 1 ? c.written : Written{});
    EXPECT_EQ(map_of('G'), c.result == 1 && c.written.shortcut == 'G' ? '1' : '0');
    EXPECT_EQ(map_of('K'), '1');
    EXPECT_TRUE(processes().calls.empty());
    EXPECT_EQ(state().table[0].launch_kind, 0);   // the scratch record is blank again
  }
}

TEST_F(Registration, EditingAnEntryKeepsItsOwnLetterAndResetsItsDevices) {
  AppRecord& r = set_entry(7, 2, "QUEST", 'Q', "C:\\GAMES", "GAM");
  r.device_selection = 0x0005;
  state().shortcut_map[static_cast<std::size_t>('Q' - 'A')] = '1';
  // Every field is left as it is.
  keys({KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(register_application(state(), 7), 1);
  EXPECT_EQ(record(7), (Written{2, "QUEST", "CAT7", "C:\\GAMES", "GAM", 'Q'}));
  EXPECT_EQ(state().table[7].device_selection, 0);
  EXPECT_EQ(map_of('Q'), '1');

  // Its letter given up for another: the old one is free again.
  keys({KEY_UP});
  type("R");
  keys({KEY_RETURN, KEY_RETURN});   // one byte wide: R pushes Q out
  EXPECT_EQ(register_application(state(), 7), 1);
  EXPECT_EQ(record(7).shortcut, 'R');
  EXPECT_EQ(map_of('Q'), '0');
  EXPECT_EQ(map_of('R'), '1');
}

TEST_F(Registration, EscLeavesEverythingAsItWas) {
  set_entry(7, 2, "QUEST", 'Q', "C:\\GAMES", "GAM");
  const std::string map = state().shortcut_map;
  const Written before = record(7);
  for (const std::vector<std::string>& script : std::vector<std::vector<std::string>>{
           {KEY_ESC}, {"X", KEY_RETURN, KEY_RETURN, KEY_ESC}, {KEY_DOWN, KEY_DOWN, KEY_ESC}}) {
    keys(script);
    EXPECT_EQ(register_application(state(), 7), 0);
    EXPECT_EQ(record(7), before);
    EXPECT_EQ(state().shortcut_map, map);
    for (int row = 5; row <= 22; ++row) EXPECT_EQ(text_at(row, 15, 51), std::string(51, ' ')) << row;
  }
  EXPECT_FALSE(exists_on_c("MENU/ZOLT_APL.CFG"));
}

// A ZOL launch whose CONFIG file is missing: "する" is forced, both editors
// run (the config editor falls back to the work editor), and the record is
// written whatever they did.
TEST_F(Registration, MissingStartUpFilesForceTheEditors) {
  world().make_dir("NEW");
  write_on_c("NEW/AUTOEXEC.NEW", "REM\r\n");
  front().set_idle_limit_ms(1000);
  fill({.kind_keys = {}, .directory = "C:\\NEW", .extension = "new"});
  keys({" ", KEY_LEFT});   // switching is refused
  EXPECT_THROW(register_application(state(), 15), HeadlessStall);
  EXPECT_EQ(text_at(20, 17, 15), "ﾌｧｲﾙ編集>する　");
  EXPECT_EQ(colour_at(20, 17), 3);
  EXPECT_EQ(text_at(18, 17, 10), "ｼｮｰﾄ･ｶｯﾄ| ");
  EXPECT_EQ(colour_at(18, 17), 7);

  TearDown();
  SetUp();
  world().make_dir("NEW");
  write_on_c("NEW/AUTOEXEC.NEW", "REM\r\n");
  fill({.kind_keys = {}, .directory = "C:\\NEW", .extension = "new"});
  keys({" ", KEY_RETURN});
  EXPECT_EQ(register_application(state(), 15), 1);
  EXPECT_EQ(command_lines(), (std::vector<std::string>{"VZ C:\\NEW\\AUTOEXEC.NEW", "VZ C:\\NEW\\CONFIG.NEW"}));
  EXPECT_EQ(record(15).kind, 1);
  // The menu was rebuilt at the entry's page and row.
  EXPECT_EQ(colour_at(4, 4 * 2 + 11), 12 & 7);
  EXPECT_EQ(cell_pixel(0, 2 * 5 + 4, 4), state().settings.selectionColour);

  // A batch launch with its AUTOEXEC missing: the work editor on it alone;
  // the config editor is used for CONFIG files only.
  TearDown();
  SetUp();
  state().settings.configEditor = "MI";
  world().make_dir("NEW");
  fill({.directory = "C:\\NEW", .extension = "new"});
  keys({KEY_RETURN});
  EXPECT_EQ(register_application(state(), 15), 1);
  EXPECT_EQ(command_lines(), std::vector<std::string>{"VZ C:\\NEW\\AUTOEXEC.NEW"});

  TearDown();
  SetUp();
  state().settings.configEditor = "MI";
  fill({.kind_keys = {}, .extension = "dat"});   // CONFIG.DAT is missing
  keys({KEY_RETURN});
  EXPECT_EQ(register_application(state(), 15), 1);
  EXPECT_EQ(command_lines(), (std::vector<std::string>{"VZ C:\\GAMES\\AUTOEXEC.DAT", "MI C:\\GAMES\\CONFIG.DAT"}));

  // An editor that cannot be found is not started (row 25 says so until a
  // key); the other still edits its file, and the entry is registered.
  TearDown();
  SetUp();
  state().settings.configEditor = "NOSUCH";
  fill({.kind_keys = {}, .extension = "dat"});
  keys({KEY_RETURN});
  front().push_wait_ms(100);   // the message's key, typed once it shows
  keys({KEY_RETURN});
  EXPECT_EQ(register_application(state(), 15), 1);
  EXPECT_EQ(command_lines(), std::vector<std::string>{"VZ C:\\GAMES\\AUTOEXEC.DAT"});
  EXPECT_EQ(record(15).kind, 1);
  TearDown();
  SetUp();
  state().settings.workEditor = "NOSUCH";
  fill({.kind_keys = {}, .extension = "dat"});
  keys({KEY_RETURN});
  front().push_wait_ms(100);
  keys({KEY_RETURN});
  EXPECT_EQ(register_application(state(), 15), 1);
  EXPECT_EQ(command_lines(), std::vector<std::string>{});
  EXPECT_EQ(record(15).kind, 1);
}

// A start-up file that is a symbolic link out of its drive: no editor is
// started on it (it would be handed the DOS text and make a stray file of
// that name); row 25 names it until a key is pressed, and the other file's
// editor still runs.
TEST_F(Registration, AnEditorIsNotStartedOnALinkOutOfTheDrive) {
  const std::string outside = world().temp.path() + "/outside.txt";
  std::ofstream(outside, std::ios::binary) << "REM\r\n";
  world().make_dir("LINKS");
  std::filesystem::create_symlink(outside, world().host_path("LINKS/AUTOEXEC.OUT"));
  write_on_c("LINKS/CONFIG.OUT", "FILES=20\r\n");
  front().set_idle_limit_ms(1000);
  fill({.kind_keys = {}, .directory = "C:\\LINKS", .extension = "out"});
  keys({KEY_RETURN});   // the link is no start-up file the menu can see: "する" is forced
  EXPECT_THROW(register_application(state(), 15), HeadlessStall);
  EXPECT_EQ(world().row_text(25),
            sjis::pad("ドライブ外へのリンクは編集できません: C:\\LINKS\\AUTOEXEC.OUT Hit Any Key.", 80));
  EXPECT_TRUE(command_lines().empty());

  TearDown();
  SetUp();
  std::ofstream(outside, std::ios::binary) << "REM\r\n";
  world().make_dir("LINKS");
  std::filesystem::create_symlink(outside, world().host_path("LINKS/AUTOEXEC.OUT"));
  write_on_c("LINKS/CONFIG.OUT", "FILES=20\r\n");
  fill({.kind_keys = {}, .directory = "C:\\LINKS", .extension = "out"});
  keys({KEY_RETURN});
  key_after(100, "x");   // the message's key
  EXPECT_EQ(register_application(state(), 15), 1);
  EXPECT_EQ(command_lines(), std::vector<std::string>{"VZ C:\\LINKS\\CONFIG.OUT"});
  EXPECT_EQ(sounds(), "B");
}

TEST_F(Registration, TheQuestionCanBeAnsweredEitherWay) {
  // Both files there: "しない" by default; switched to "する" the editors run.
  fill({.kind_keys = {}});
  keys({" ", " ", " ", KEY_RETURN});
  EXPECT_EQ(register_application(state(), 4), 1);
  EXPECT_EQ(command_lines(), (std::vector<std::string>{"VZ C:\\GAMES\\AUTOEXEC.GAM", "VZ C:\\GAMES\\CONFIG.GAM"}));

  // ESC at the question: the form at field 1; up to field 6 and RETURN asks
  // again.
  TearDown();
  SetUp();
  front().set_idle_limit_ms(1000);
  fill({});
  keys({KEY_ESC});
  EXPECT_THROW(register_application(state(), 4), HeadlessStall);
  EXPECT_EQ(text_at(8, 17, 9), "ソフト名>");
  EXPECT_EQ(colour_at(8, 17), 3);
  EXPECT_EQ(text_at(20, 17, 15), "ﾌｧｲﾙ編集|しない");
  EXPECT_EQ(record(4), Written{});

  TearDown();
  SetUp();
  fill({});
  keys({KEY_ESC, KEY_UP, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(register_application(state(), 4), 1);
  EXPECT_EQ(record(4).directory, "C:\\GAMES");
  EXPECT_TRUE(processes().calls.empty());
}

TEST_F(Registration, RollKeysDropTypedTextAndBrowseTheDirectories) {
  // Field 1: the typed text is dropped.
  keys({"A", "B", KEY_ROLL_UP, "X", KEY_ROLL_DOWN, "Z", KEY_RETURN, KEY_RETURN, KEY_RETURN});
  // Field 4, empty: ROLL DOWN shows the hand-over drive's root, ROLL UP then
  // walks the list: C:\A+B, C:\GAMES, ... (in the file system's order).
  keys({KEY_ROLL_DOWN, KEY_ROLL_UP, KEY_ROLL_UP, KEY_RETURN});
  type("GAM");
  keys({KEY_RETURN, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(register_application(state(), 4), 1);
  EXPECT_EQ(record(4).name, "Z");
  EXPECT_EQ(record(4).directory, "C:\\GAMES");

  // Typing another directory on the same drive keeps the position; another
  // drive builds a new list (a drive that is not ready holds only itself).
  TearDown();
  SetUp();
  keys({"N", KEY_RETURN, KEY_RETURN, KEY_RETURN});
  keys({KEY_ROLL_UP, KEY_ROLL_UP});                    // C:, C:\A+B
  keys({KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL});
  type("a:");
  keys({KEY_ROLL_UP, KEY_ROLL_UP});                    // A:, A:
  keys({KEY_DEL, KEY_DEL});
  type("C:\\MY GAMES");
  keys({KEY_ROLL_UP});                                  // a new list for C: C:
  keys({KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_DOWN});      // C:\A+B, C:\GAMES, C:\A+B
  keys({KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL, KEY_DEL});
  type("C:\\");
  keys({KEY_ROLL_UP});                                  // C:\GAMES: the position stays
  keys({KEY_RETURN});
  type("GAM");
  keys({KEY_RETURN, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(register_application(state(), 4), 1);
  EXPECT_EQ(record(4).directory, "C:\\GAMES");
}

TEST_F(Registration, TheBrowserStopsAtBothEndsOfItsList) {
  // The list of C: C:, C:\A+B, C:\GAMES, C:\MENU, C:\MY GAMES, C:\ソフト,
  // C:\ソフト\表: six ROLL UPs reach its end and more stay there.
  keys({"N", KEY_RETURN, KEY_RETURN, KEY_RETURN});
  for (int i = 0; i < 9; ++i) keys({KEY_ROLL_UP});
  keys({KEY_RETURN});
  type("GAM");
  keys({KEY_RETURN, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(register_application(state(), 4), 1);
  EXPECT_EQ(record(4).directory, "C:\\ソフト\\表");

  TearDown();
  SetUp();
  keys({"N", KEY_RETURN, KEY_RETURN, KEY_RETURN, KEY_ROLL_UP, KEY_ROLL_UP, KEY_ROLL_UP});
  for (int i = 0; i < 5; ++i) keys({KEY_ROLL_DOWN});
  keys({KEY_RETURN});   // C: itself
  type("GAM");
  keys({KEY_RETURN, KEY_RETURN, KEY_RETURN});
  EXPECT_EQ(register_application(state(), 4), 1);
  EXPECT_EQ(record(4).directory, "C:");
}

TEST_F(Registration, TheFormAsItOpens) {
  front().set_idle_limit_ms(1000);
  set_entry(7, 5, "QUEST", 'Q', "C:\\GAMES", "GAM");
  EXPECT_THROW(register_application(state(), 7), HeadlessStall);
  const std::string title = "☆アプリケーションの登録";
  EXPECT_EQ(text_at(6, 15, static_cast<int>(title.size())), title);
  EXPECT_EQ(colour_at(6, 15), state().colours.colour_title);
  const std::string guide = "[ESC]:ｷｬﾝｾﾙ終了 / [ｼｮｰﾄｶｯﾄ]で[RET]:登録";
  EXPECT_EQ(text_at(22, 27, static_cast<int>(guide.size())), guide);
  EXPECT_EQ(colour_at(22, 27), state().colours.colour_guide);
  const struct {
    int row;
    std::string text;
    int colour;
  } rows[] = {
      {8, "ソフト名>" + sjis::pad("QUEST", 32), 3},
      {10, "ソフト種|" + sjis::pad("CAT7", 26), 7},
      {12, "起 動 種|" + sjis::pad("ＺＯＬ起動・別システム", 30), 7},
      {14, "ﾃﾞｨﾚｸﾄﾘｰ|" + sjis::pad("C:\\GAMES", 30), 7},
      {16, "拡 張 子|GAM", 7},
      {18, "ｼｮｰﾄ･ｶｯﾄ|Q", 7},
      {20, "ﾌｧｲﾙ編集|しない", 7},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(text_at(r.row, 17, static_cast<int>(r.text.size())), r.text) << r.row;
    EXPECT_EQ(colour_at(r.row, 17), r.colour) << r.row;
  }
  EXPECT_EQ(world().row_text(25), std::string(80, ' '));

  // An empty entry: five empty fields and launch kind 1.
  TearDown();
  SetUp();
  front().set_idle_limit_ms(1000);
  keys({KEY_DOWN, KEY_DOWN});
  EXPECT_THROW(register_application(state(), 4), HeadlessStall);
  EXPECT_EQ(text_at(8, 17, 41), "ソフト名|" + std::string(32, ' '));
  EXPECT_EQ(text_at(12, 17, 39), "起 動 種>" + sjis::pad("ＺＯＬ起動・ノーマル", 30));
  EXPECT_EQ(colour_at(12, 17), 3);
}

TEST(LaunchKindName, OneTextPerKind) {
  EXPECT_EQ(launch_kind_name(1), "ＺＯＬ起動・ノーマル");
  EXPECT_EQ(launch_kind_name(2), "バッチファイル起動");
  EXPECT_EQ(launch_kind_name(3), "ダミー・タイトル（非起動）");
  EXPECT_EQ(launch_kind_name(5), "ＺＯＬ起動・別システム");
  for (int other : {0, 4, 6, 7, -1}) EXPECT_EQ(launch_kind_name(other), "") << other;
}

}  // namespace
}  // namespace zolt::testing_main_menu
