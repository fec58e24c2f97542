// The main key loop on the headless host: the key table, the idle timer and
// its midnight rule, the timed launch, the exchange, and waiting instead of
// spinning.
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/program/main_loop.h"
#include "menu/program/main_menu_fixture.h"
#include "menu/program/main_screen.h"
#include "menu/ui/keys.h"
#include "platform/headless.h"
#include "platform/sjis.h"

namespace zolt::testing_main_menu {
namespace {

constexpr std::uint8_t SHIFT = key_state::shift;
constexpr std::uint8_t CAPS = key_state::caps;
constexpr std::uint8_t CTRL = key_state::ctrl;

class MainLoop : public MainMenuTest {
 protected:
  // Entries: 1 batch, 2 ZOL launch without its start-up files, 3 dummy
  // title, 4 empty, 35 batch with the shortcut K.
  void SetUp() override {
    MainMenuTest::SetUp();
    set_batch_entry(1, "ALPHA", 'A');
    set_entry(2, 1, "BETA", 'B', "C:\\BETA", "BET");
    set_entry(3, 3, "-- TITLE --");
    set_batch_entry(35, "KAPPA", 'K');
    Settings& s = state().settings;
    s.workEditor = "VZ";
    s.externalCommands[0] = "$$E1 $$A";
  }

  // Runs the loop; unless the keys end it themselves, ESC and RETURN close
  // it through the exit confirmation.
  void run_loop(bool close = true) {
    if (close) {
      key(KEY_ESC);
      key(KEY_RETURN);
    }
    main_key_loop(state());
  }

  // Which data files exist in C:\MENU: 1 settings, 2 table.
  int saved_files() const {
    return (exists_on_c("MENU/ZOLT_SYS.CFG") ? 1 : 0) | (exists_on_c("MENU/ZOLT_APL.CFG") ? 2 : 0);
  }
  bool handed_over() const { return exists_on_c("ZOLT_BAT.BAT"); }

  // The screen shows the loop's page and row: the page digit in colour 12
  // and the bar behind the row on page 0.
  void expect_screen_follows_state() {
    const int page = state().currentPage;
    const int row = state().currentRow;
    EXPECT_EQ(colour_at(4, 4 * page + 11), 12 & 7) << "page " << page;
    EXPECT_EQ(cell_pixel(0, 2 * row + 4, 4), state().settings.selectionColour) << "row " << row;
    for (int r = 1; r <= 10; ++r) {
      if (r != row) {
        EXPECT_EQ(cell_pixel(0, 2 * r + 4, 4), 15) << "row " << r;
      }
    }
  }

  std::string name_of(int n) {
    return trim(field_text(state().table[static_cast<std::size_t>(n)].name, 32));
  }
};

struct Key {
  std::string code;
  std::uint8_t state = 0;
  std::int64_t after_ms = 100;   // after the key before was taken
};

struct KeyCase {
  const char* what;
  std::vector<Key> keys;
  std::function<void(Settings&)> settings = nullptr;
  std::vector<std::string> commands = {};
  std::string sounds = "";   // B = error_beep, C = key_click (the closing ESC's click not included)
  int page = 1, row = 1;
  bool hands_over = false;   // a hand-over batch is written and the loop ends by itself
};

TEST_F(MainLoop, KeyTable) {
  const std::vector<KeyCase> cases = {
      // RETURN by launch class, SHIFT and CTRL.
      {"return on an empty entry", {{"4"}, {KEY_RETURN}}, nullptr, {}, "B", 1, 4},
      {"return on a dummy title", {{"3"}, {KEY_RETURN}}, nullptr, {}, "B", 1, 3},
      {"ctrl+return on an empty entry", {{"4"}, {KEY_RETURN, CTRL}}, nullptr, {"ZOL F>Nul"}, "B", 1, 4},
      {"ctrl+return on a batch entry", {{KEY_RETURN, CTRL}}, nullptr, {"ZOL F>Nul"}, "", 1, 1, true},
      {"return on a batch entry", {{KEY_RETURN}}, nullptr, {}, "", 1, 1, true},
      {"shift+return on a batch entry opens the viewer", {{KEY_RETURN, SHIFT}, {KEY_ESC}}, nullptr, {}, "C", 1, 1},
      {"shift+return on a dummy title", {{"3"}, {KEY_RETURN, SHIFT}}, nullptr, {}, "B", 1, 3},
      {"return on a ZOL entry with missing files", {{"2"}, {KEY_RETURN}, {" "}}, nullptr, {}, "B", 1, 2},
      // ESC.
      {"shift+esc starts the shell", {{KEY_ESC, SHIFT}}, nullptr, {""}, "", 1, 1},
      {"esc answered with esc stays", {{KEY_ESC}, {KEY_ESC}}, nullptr, {}, "C", 1, 1},
      // Keys of the settings and information screens.
      {"ins, then esc cancels the registration", {{"4"}, {KEY_INS}, {KEY_ESC}}, nullptr, {}, "C", 1, 4},
      {"del on an empty entry", {{"4"}, {KEY_DEL}}, nullptr, {}, "B", 1, 4},
      {"del on a registered entry, answered with space", {{KEY_DEL}, {" "}}, nullptr, {}, "C", 1, 1},
      {"roll down on a batch entry, no devices defined", {{KEY_ROLL_DOWN}}, nullptr, {}, "B", 1, 1},
      {"roll down on a batch entry with devices, then esc", {{KEY_ROLL_DOWN}, {KEY_ESC}},
       [](Settings& s) { s.definedDevices = 1; }, {}, "C", 1, 1},
      {"roll down on a ZOL entry", {{"2"}, {KEY_ROLL_DOWN}}, [](Settings& s) { s.definedDevices = 1; }, {}, "B",
       1, 2},
      // HOME CLR.
      {"home clr without a file manager", {{KEY_HOME_CLR}}, nullptr, {}, "B", 1, 1},
      {"home clr runs the file manager", {{KEY_HOME_CLR}}, [](Settings& s) { s.filer = "FD /X"; }, {"FD /X"}, "",
       1, 1},
      {"shift+home clr runs the work editor", {{KEY_HOME_CLR, SHIFT}}, nullptr, {"VZ"}, "", 1, 1},
      {"shift+home clr with a blank work editor", {{KEY_HOME_CLR, SHIFT}},
       [](Settings& s) { s.workEditor = "　 "; }, {}, "B", 1, 1},
      // The saver key.
      {"/ runs the external saver", {{"/"}}, [](Settings& s) { s.externalSaver = "SAVER"; }, {"SAVER"}, "", 1, 1},
      // (Keys that follow it within its grace are discarded too: "[" means
      // nothing, and comes late enough for the closing keys to count.)
      {"/ without an external saver: the key that ends the saver is discarded", {{"/"}, {"5"}, {"[", 0, 400}},
       nullptr, {}, "", 1, 1},
      {"/ while the timed launch is on", {{"_"}, {"/"}, {KEY_ESC}, {"[", 0, 400}},
       [](Settings& s) { s.externalSaver = "SAVER"; },
       {}, "C", 1, 1},
      // Help and the shortcut list, each after a click.
      {"help, closed with esc", {{KEY_HELP}, {KEY_RETURN}, {KEY_RIGHT}, {KEY_ESC}}, nullptr, {}, "C", 1, 1},
      {"shift+help, closed with any key", {{KEY_HELP, SHIFT}, {"7"}}, nullptr, {}, "C", 1, 1},
      // Rows and pages.
      {"up on row 1 wraps to row 10", {{KEY_UP}}, nullptr, {}, "", 1, 10},
      {"down on row 10 wraps to row 1", {{"0"}, {KEY_DOWN}, {KEY_DOWN}}, nullptr, {}, "", 1, 2},
      {"right on page 10 wraps to page 1, the row stays", {{"5"}, {"0", SHIFT}, {KEY_RIGHT}}, nullptr, {}, "", 1, 5},
      {"left on page 1 wraps to page 10", {{"3"}, {KEY_LEFT}}, nullptr, {}, "", 10, 3},
      {"symbols select pages 1 to 9", {{"("}}, nullptr, {}, "", 8, 1},
      {"a double quote selects page 2", {{"\""}, {"7"}}, nullptr, {}, "", 2, 7},
      {"0 without shift selects row 10", {{"0"}}, nullptr, {}, "", 1, 10},
      {"0 with shift selects page 10", {{"6"}, {"0", SHIFT}}, nullptr, {}, "", 10, 6},
      // Shortcut letters.
      {"shift+K launches entry 35", {{"K", SHIFT}}, nullptr, {}, "", 4, 5, true},
      {"k under caps launches entry 35", {{"k", CAPS}}, nullptr, {}, "", 4, 5, true},
      {"K under caps is not a shortcut", {{"K", CAPS}}, nullptr, {}, "", 1, 1},
      {"K typed without caps counts as shifted", {{"K"}}, nullptr, {}, "", 4, 5, true},
      {"k typed without caps is not a shortcut", {{"k"}}, nullptr, {}, "", 1, 1},
      {"shift+Q with no entry using Q", {{"Q", SHIFT}}, nullptr, {}, "", 1, 1},
      {"shift+T: the shortcut of a dummy title is not launched", {{"T", SHIFT}},
       nullptr, {}, "", 1, 1},
      // Drive launches and external commands.
      {"f3 boots the fixed disk C", {{KEY_F(3)}}, nullptr, {"ZOL C:\\>Nul"}, "", 1, 1},
      {"f1 on a floppy drive without a medium", {{KEY_F(1)}}, nullptr, {}, "B", 1, 1},
      {"f10 on a drive that is not mapped", {{KEY_F10}}, nullptr, {}, "B", 1, 1},
      {"shift+f3 with a blank external command", {{KEY_SHIFT_F(3)}}, nullptr, {}, "B", 1, 1},
      {"shift+f1 hands the external command over", {{KEY_SHIFT_F1}}, nullptr, {}, "", 1, 1, true},
      // Keys without a meaning.
      {"other keys", {{"["}, {"a"}, {"\xb1"}, {"\x01"}, {std::string("\0\x3a", 2)}, {std::string("\0\x5e", 2)}},
       nullptr, {}, "", 1, 1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    state().table[3].shortcut = 'T';   // as a damaged table might hold it
    if (c.settings) c.settings(state().settings);
    for (const Key& k : c.keys) key_after(k.after_ms, k.code, k.state);
    run_loop(!c.hands_over);

    EXPECT_EQ(command_lines(), c.commands);
    EXPECT_EQ(sounds(), c.hands_over ? c.sounds : c.sounds + "C");
    EXPECT_EQ(state().currentPage, c.page);
    EXPECT_EQ(state().currentRow, c.row);
    EXPECT_EQ(handed_over(), c.hands_over);
    EXPECT_EQ(saved_files(), 0);
    if (!c.hands_over) expect_screen_follows_state();
  }
}

TEST_F(MainLoop, ShiftedDigitSymbolsFollowTheKeyboardLayout) {
  // What SHIFT+1 ... SHIFT+0 type on each layout, and the page each selects
  // (0: none, the key means nothing there).
  struct Case {
    const char* layout;   // ZOLT_KEYBOARD, nullptr = unset
    std::string symbol;
    int page;
  };
  const std::vector<Case> cases = {
      {nullptr, "\"", 2}, {nullptr, "&", 6}, {nullptr, "'", 7}, {nullptr, "(", 8}, {nullptr, ")", 9},
      {nullptr, "@", 0},   {"jis", "(", 8},   {"us", "!", 1},    {"us", "@", 2},    {"us", "#", 3},
      {"us", "%", 5},      {"us", "^", 6},    {"us", "&", 7},    {"us", "*", 8},    {"us", "(", 9},
      {"us", ")", 10},     {"us", "\"", 0},   {"us", "'", 0},
  };
  const char* saved = std::getenv("ZOLT_KEYBOARD");
  const std::string before = saved ? saved : "";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout ? c.layout : "unset") + " " + c.symbol);
    if (c.layout) {
      setenv("ZOLT_KEYBOARD", c.layout, 1);
    } else {
      unsetenv("ZOLT_KEYBOARD");
    }
    TearDown();
    SetUp();
    key(KEY_RIGHT);   // page 2 first, so that no page shows as 1
    key(KEY_RIGHT);
    key(c.symbol);
    run_loop(true);
    EXPECT_EQ(state().currentPage, c.page == 0 ? 3 : c.page);
  }
  if (saved) {
    setenv("ZOLT_KEYBOARD", before.c_str(), 1);
  } else {
    unsetenv("ZOLT_KEYBOARD");
  }
}

// A front end that knows the key (kitty's reports) names the digit key with
// the symbol SHIFT typed: the digit selects its page on any layout, and a
// pasted digit outside a field is no key.
TEST_F(MainLoop, ADigitKeyWithShiftSelectsItsPageWhateverItTyped) {
  key(KEY_RIGHT);
  front().push_wait_ms(100);
  front().push_event(KeyEvent{"@", key_state::shift, '2'});   // SHIFT+2 on a US layout
  run_loop(true);
  EXPECT_EQ(state().currentPage, 2);

  TearDown();
  SetUp();
  front().push_wait_ms(100);
  front().push_event(KeyEvent{"\"", key_state::shift, '0'});   // a layout whose SHIFT+0 types "
  run_loop(true);
  EXPECT_EQ(state().currentPage, 10);

  TearDown();
  SetUp();
  front().push_wait_ms(100);
  front().push_event(KeyEvent{"5", 0, 0, true});               // pasted: ignored
  front().push_event(KeyEvent{"\r", 0, 0, true});
  run_loop(true);
  EXPECT_EQ(state().currentRow, 1);
  EXPECT_EQ(command_lines(), std::vector<std::string>{});
  EXPECT_FALSE(handed_over());
}

TEST_F(MainLoop, ExchangeCarriesTheTimedLaunchAlong) {
  const struct {
    int first, second;
    const char* timed_before;
    const char* timed_after;
  } cases[] = {
      {12, 47, "08:0057", "08:0022"},   // the second names the timed entry
      {47, 12, "08:0057", "08:0022"},   // the first does
      {12, 47, "08:0033", "08:0033"},   // neither
      {12, 12, "08:0022", "08:0022"},   // an entry with itself
      {100, 47, "08:0057", "08:0000"},
      {12, 47, "08:00x7", "08:00x7"},   // a target that names no entry
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + "/" + std::to_string(c.second));
    TearDown();
    SetUp();
    set_entry(c.first, 2, "FIRST");
    if (c.second != c.first) set_entry(c.second, 1, "SECOND");
    state().settings.timedLaunch = c.timed_before;
    for (int n : {c.first, c.second}) {
      key(std::string(1, "1234567890"[(n - 1) / 10]), SHIFT);
      key(std::string(1, "1234567890"[(n - 1) % 10]));
      key(" ");
    }
    run_loop();
    EXPECT_EQ(name_of(c.first), c.second == c.first ? "FIRST" : "SECOND");
    EXPECT_EQ(name_of(c.second), "FIRST");
    EXPECT_EQ(state().settings.timedLaunch, c.timed_after);
    EXPECT_EQ(state().swapSource, 0);
    EXPECT_EQ(saved_files(), 3);
    EXPECT_EQ(sounds(), "CCC");
    EXPECT_EQ(text_at(2 * state().currentRow + 4, 7, 1), " ");
  }
}

TEST_F(MainLoop, UnderscoreArmsOnlyALaunchableTarget) {
  const struct {
    const char* timed;
    int presses;
    int armed;
    const char* sounds;
  } cases[] = {
      {"00:0011", 1, 1, "C"},    // entry 1, a batch launch
      {"00:0012", 1, 1, "C"},    // entry 2, a ZOL launch
      {"00:0011", 2, 0, "CC"},   // switched off again
      {"00:0014", 1, 0, ""},     // empty
      {"00:0013", 1, 0, ""},     // dummy title
      {"00:00x1", 1, 0, ""},     // no entry named
      {"00:001", 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timed);
    TearDown();
    SetUp();
    state().settings.timedLaunch = c.timed;
    for (int i = 0; i < c.presses; ++i) key("_");
    run_loop();
    EXPECT_EQ(state().timedLaunchArmed, c.armed);
    EXPECT_EQ(sounds(), std::string(c.sounds) + "C");
    EXPECT_EQ(cell_pixel(0, 4, 60), c.armed ? 12 : 14);
    EXPECT_EQ(cell_pixel(1, 4, 60), c.armed ? 12 : 14);
  }
}

// Several keys pressed to wake the built-in saver are all discarded: "/",
// a wait, then RETURN twice 10 ms apart (or three times) never launches the
// selected batch entry, and the first key after the grace counts again.
TEST_F(MainLoop, KeysThatWakeTheSaverNeverLaunch) {
  const struct {
    const char* what;
    std::vector<std::int64_t> gaps_ms;   // between the waking RETURN and each further RETURN
  } cases[] = {
      {"RETURN RETURN 10 ms apart", {10}},
      {"RETURN RETURN 1 ms apart", {1}},
      {"RETURN three times 10 ms apart", {10, 10}},
      {"a slow double press", {180}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    key("/");
    key_after(1000, KEY_RETURN);
    for (std::int64_t gap : c.gaps_ms) key_after(gap, KEY_RETURN);
    key_after(400, "5");   // after the grace: taken by the menu
    run_loop();
    EXPECT_FALSE(handed_over());
    EXPECT_EQ(state().currentRow, 5);
    EXPECT_EQ(front().keys_left(), 0u);
  }
}

// Deleting an entry with its start-up files: the table is saved first and
// the files go only then, so a save that fails (the settings folder is gone)
// leaves the files of the entry that the saved table still holds.
TEST_F(MainLoop, DeletionSavesTheTableBeforeItDeletesTheFiles) {
  for (const bool save_fails : {false, true}) {
    SCOPED_TRACE(save_fails ? "the save fails" : "the save succeeds");
    TearDown();
    SetUp();
    set_entry(4, 1, "ZOLAPP", 'Z', "C:\\ZAPP", "ZAP");
    write_on_c("ZAPP/AUTOEXEC.ZAP", "ECHO\r\n");
    write_on_c("ZAPP/CONFIG.ZAP", "FILES=20\r\n");
    if (save_fails) std::filesystem::remove_all(world().host_path("MENU"));
    key("4");
    key(KEY_DEL);
    key(KEY_RETURN);
    key(KEY_RETURN);
    if (save_fails) key(KEY_RETURN);   // the save's notice
    run_loop();
    EXPECT_EQ(state().table[4].launch_kind, 0);
    EXPECT_EQ(exists_on_c("ZAPP/AUTOEXEC.ZAP"), save_fails);
    EXPECT_EQ(exists_on_c("ZAPP/CONFIG.ZAP"), save_fails);
    EXPECT_EQ(saved_files(), save_fails ? 0 : 2);
    EXPECT_EQ(front().keys_left(), 0u);
  }
}

TEST_F(MainLoop, IdleTimeStartsTheSaverAndRestartsAtMidnight) {
  const struct {
    const char* what;
    DateTime start;
    int saver_minutes;
    std::int64_t key_after_ms;   // a key this long after the start (0 = none)
    std::int64_t close_after_ms;
    std::vector<double> saver_at;   // seconds since midnight
  } cases[] = {
      {"a key restarts the count", at(10, 0), 3, 120'000, 240'000, {seconds(10, 5)}},
      {"saverMinutes 0 never", at(10, 0), 0, 120'000, 240'000, {}},
      {"a negative saverMinutes never", at(10, 0), -1, 120'000, 240'000, {}},
      {"twice in a long idle time", at(10, 0), 3, 0, 400'000, {seconds(10, 3), seconds(10, 6)}},
      {"across midnight", at(23, 58), 3, 0, 360'000, {seconds(0, 3)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    clock().set(c.start);
    state().settings.saverMinutes = c.saver_minutes;
    state().settings.externalSaver = "SAVER";
    std::vector<double> started;
    processes().on_call = [&](const RecordingProcesses::Call&) {
      started.push_back(clock().now().seconds_since_midnight());
      return 0;
    };
    if (c.key_after_ms != 0) key_after(c.key_after_ms, "4");
    key_after(c.close_after_ms, KEY_ESC);
    key(KEY_RETURN);
    main_key_loop(state());
    ASSERT_EQ(started.size(), c.saver_at.size());
    for (std::size_t i = 0; i < started.size(); ++i) {
      EXPECT_GE(started[i], c.saver_at[i]);
      EXPECT_LT(started[i], c.saver_at[i] + 0.2);
    }
  }
}

TEST_F(MainLoop, TimedLaunchAtItsTimeLaunchesTheTargetEntry) {
  clock().set(at(12, 29, 50));
  set_batch_entry(15, "TIMED");
  state().settings.timedLaunch = "12:3025";
  key("_");
  main_key_loop(state());   // ends with the hand-over
  EXPECT_TRUE(handed_over());
  EXPECT_EQ(state().currentPage, 2);
  EXPECT_EQ(state().currentRow, 5);
  EXPECT_EQ(sounds(), "C");
  const double now = clock().now().seconds_since_midnight();
  EXPECT_GE(now, seconds(12, 30));
  EXPECT_LT(now, seconds(12, 30) + 0.2);
}

// A tool whose program cannot be found (a fresh set-up's VZ) is not started:
// row 25 names the setting and the program and how to set another, until a
// key, and the menu goes on.
TEST_F(MainLoop, AToolThatCannotBeFoundIsNamedOnRow25InsteadOfStarted) {
  state().settings.filer = "NOSUCH /X";
  key(KEY_HOME_CLR);
  EXPECT_THROW(run_loop(false), HeadlessStall);   // the message waits for its key
  EXPECT_EQ(text_at(25, 1, 80), sjis::pad("ファイル操作: NOSUCH が見つかりません(TABで設定) Hit Any Key.", 80));
  EXPECT_EQ(command_lines(), std::vector<std::string>{});
  EXPECT_EQ(sounds(), "B");

  TearDown();
  SetUp();
  state().settings.workEditor = "MISSING";
  key(KEY_HOME_CLR, SHIFT);
  key(KEY_RETURN);     // the message goes
  key(KEY_SHIFT_F1, SHIFT);   // $$E1 $$A: the same work editor, nothing handed over
  key(KEY_RETURN);
  run_loop();
  EXPECT_EQ(command_lines(), std::vector<std::string>{});
  EXPECT_FALSE(handed_over());
  EXPECT_EQ(sounds(), "BB" "C");
}

TEST_F(MainLoop, TimedLaunchOfAnEntryThatWasEmptiedSwitchesItselfOff) {
  clock().set(at(12, 29, 50));
  set_batch_entry(15, "TIMED");
  state().settings.timedLaunch = "12:3025";
  state().settings.filer = "FD";
  // The file manager stands in for whatever empties the entry meanwhile.
  processes().on_call = [&](const RecordingProcesses::Call&) {
    state().table[15] = AppRecord();
    return 0;
  };
  key("_");
  key(KEY_HOME_CLR);
  key_after(30'000, KEY_ESC);
  key(KEY_RETURN);
  main_key_loop(state());
  EXPECT_FALSE(handed_over());
  EXPECT_EQ(state().timedLaunchArmed, 0);
  EXPECT_EQ(sounds(), "CBC");
  EXPECT_EQ(state().currentPage, 2);
  EXPECT_EQ(state().currentRow, 5);
  expect_screen_follows_state();
  EXPECT_EQ(cell_pixel(0, 4, 60), 14);
  EXPECT_EQ(cell_pixel(1, 4, 60), 14);
}

// ZOL's own message stays on the console until a key when it fails; a ZOL
// that returns 0 goes straight back to the menu.
TEST_F(MainLoop, AFailedZolKeepsItsMessageUntilAKey) {
  for (const int status : {4, 0}) {
    SCOPED_TRACE(status);
    TearDown();
    SetUp();
    processes().status = status;
    key(KEY_F(3));
    if (status != 0) key_after(1000, " ");             // taken by the console wait
    key_after(30'000, KEY_ESC);
    key(KEY_RETURN);
    main_key_loop(state());
    EXPECT_EQ(command_lines(), std::vector<std::string>{"ZOL C:\\>Nul"});
    const bool told = front().console.find("Hit Any Key.") != std::string::npos;
    EXPECT_EQ(told, status != 0) << front().console;
    if (status != 0) {
      EXPECT_NE(front().console.find(" 4 "), std::string::npos) << front().console;
    }
    EXPECT_EQ(front().keys_left(), 0u);
    expect_screen_follows_state();
  }
}

TEST_F(MainLoop, TimedZolLaunchThatReturnsStaysArmedAndFiresOnceInItsMinute) {
  clock().set(at(12, 29, 50));
  set_entry(15, 1, "ZOL APP", ' ', "C:\\ZAPP", "ZAP");
  write_on_c("ZAPP/AUTOEXEC.ZAP", "ECHO\r\n");
  write_on_c("ZAPP/CONFIG.ZAP", "FILES=20\r\n");
  write_on_c("IO.SYS", "");
  write_on_c("MSDOS.SYS", "");
  for (const char* f : {"C:\\IO.SYS", "C:\\MSDOS.SYS"}) {
    if (world().dos->set_attributes(f, dos_attr::system) != 0) GTEST_SKIP() << "no DOS attributes on this file system";
  }
  state().settings.timedLaunch = "12:3025";
  state().settings.fastBootParameters = "ODE5S";
  key("_");
  key_after(40'000, KEY_ESC);   // 12:30:30, still the minute of the launch
  key(KEY_RETURN);
  main_key_loop(state());
  EXPECT_EQ(command_lines(), std::vector<std::string>{"ZOL C:\\ZAPP\\ZAP EXT=TMP ODE5S>Nul"});
  EXPECT_EQ(state().timedLaunchArmed, 1);
  EXPECT_EQ(cell_pixel(0, 4, 60), 12);
  EXPECT_EQ(cell_pixel(1, 4, 60), 12);
  EXPECT_EQ(state().currentPage, 2);
  EXPECT_EQ(state().currentRow, 5);
  expect_screen_follows_state();
}

TEST_F(MainLoop, FailedLaunchSwitchesTheTimedLaunchOffOnlyForItsTarget) {
  // Entry 15 is a batch launch whose AUTOEXEC file is missing; entry 2 a ZOL
  // launch whose start-up files are missing.
  const struct {
    const char* what;
    const char* timed;
    std::vector<Key> keys;
    int armed;
  } cases[] = {
      {"batch launch of the target at its time", "12:3025", {}, 0},
      {"batch launch of the target by RETURN", "23:0025", {{"5"}, {KEY_RETURN}}, 0},
      {"ZOL launch of the target", "23:0012", {{"2"}, {KEY_RETURN}}, 0},
      {"ZOL launch of another entry", "23:0025", {{"1", SHIFT}, {"2"}, {KEY_RETURN}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    clock().set(at(12, 29, 50));
    set_entry(15, 2, "NO AUTOEXEC", ' ', "C:\\NONE", "NON");
    state().settings.timedLaunch = c.timed;
    if (std::string(c.timed).substr(5) == "25") {
      key("2", SHIFT);
    }
    key("_");
    for (const Key& k : c.keys) key(k.code, k.state);
    key_after(15'000, " ");   // leaves the error screen
    key_after(20'000, KEY_ESC);
    key(KEY_RETURN);
    main_key_loop(state());
    EXPECT_FALSE(handed_over());
    EXPECT_EQ(state().timedLaunchArmed, c.armed);
    EXPECT_EQ(sounds(), "CBC");
    EXPECT_EQ(cell_pixel(0, 4, 60), c.armed ? 12 : 14);
    EXPECT_EQ(cell_pixel(1, 4, 60), c.armed ? 12 : 14);
  }
}

TEST_F(MainLoop, WaitsInTheFrontEndBetweenPollsAndKeepsTheClockRunning) {
  key_after(10'000, KEY_ESC);
  key(KEY_RETURN);
  main_key_loop(state());
  // Ten idle seconds: one present per poll and one per wait, and no wait
  // longer than 100 ms.
  EXPECT_GE(front().presents, 2 * 100);
  EXPECT_EQ(text_at(4, 57, 19), "2024-05-01 10:00:10");
}

}  // namespace
}  // namespace zolt::testing_main_menu
