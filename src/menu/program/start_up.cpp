// The menu program's main procedure: start-up, the main key loop once, and
// shutdown.
//
// Decisions:
// - The screen set-up and the clearing at shutdown work on the host's screen
//   model (a text plane of 25 x 80 cells over two graphic pages of 640 x 400
//   with 16 colours); the front end shows it.
// - The first-run prompt ends with its own "(N/else):" and gets no extra
//   question mark; the answer is compared as typed, without trimming.
// - startupExtension takes the last three bytes of the trimmed ZOLEXT value;
//   when that cut would start on the second byte of a double-byte character,
//   that half character is dropped.
// - A data file that exists but cannot be read (or cannot be seen: a folder
//   that cannot be listed, a link that leads nowhere) ends the program with a
//   message naming the file, before anything is written: neither the default
//   data of a first run nor the shutdown's save may replace a file we could
//   not read.
// - First run with one of the two files there: that file is loaded and kept
//   as it is; only the missing one is created, with the first-run defaults.
//   (Resetting ten values of a good ZOLT_SYS.CFG, or emptying a good table,
//   because the other file was missing would throw the user's work away.)
// - A stale hand-over file that cannot be deleted is named on the console,
//   and a key is awaited, before the menu starts: the launcher would run it
//   after the next quit.
// - Files that a save cut short by a killed program left beside the data
//   files are removed before loading.
// - The exit status is 0 after a normal end, 1 when the program refused to
//   run or the user declined the first run, and MENU_STATUS_NOT_SAVED (2)
//   when the save at the end failed (the user was told on row 25): the
//   launcher then ends with that status instead of 0.
#include "menu/program/start_up.h"

#include <optional>
#include <string>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/program/main_loop.h"
#include "menu/program/main_screen.h"
#include "menu/ui/colours.h"
#include "menu/ui/save_failure.h"
#include "platform/host.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

void set_up_screen(Screen& screen) {
  // The PC-98 is first switched to 640 x 400 with 20 text lines, then to the
  // 16-colour mode with 25 lines; on the screen model both come down to a
  // fresh screen with page 0 drawn on and shown.
  screen.reset_palette();
  screen.set_shown_page(0);
  screen.set_active_page(1);
  screen.clear_page();
  screen.set_active_page(0);
  screen.clear_page();
  screen.locate(1, 1);
  screen.show_cursor(false);
  screen.set_text_colour(7);
  screen.clear_text();
}

void clear_screen_at_end(Screen& screen) {
  screen.set_shown_page(0);
  screen.set_active_page(0);
  screen.clear_page();
  screen.set_active_page(1);
  screen.clear_page();
  screen.set_active_page(0);
  screen.clear_text();
}

std::string startup_extension_from(const Dos& dos) {
  const std::optional<std::string> value = dos.get_env("ZOLEXT");
  if (!value) return "TMP";
  const std::string trimmed = trim(*value);
  if (trimmed.empty()) return "TMP";
  std::size_t start = trimmed.size() > 3 ? trimmed.size() - 3 : 0;
  while (start < trimmed.size() && sjis::is_trail_at(trimmed, start)) ++start;
  return trimmed.substr(start);
}

// The seconds of the time of day: the last two characters of hh:mm:ss.
unsigned seed_from(const Clock& clock) {
  const std::string t = clock.now().hhmmss();
  unsigned seconds = 0;
  for (std::size_t i = t.size() >= 2 ? t.size() - 2 : 0; i < t.size(); ++i) {
    if (t[i] >= '0' && t[i] <= '9') seconds = seconds * 10 + static_cast<unsigned>(t[i] - '0');
  }
  return seconds;
}

// The first-run defaults for the files in mask (the missing ones).
void put_first_run_defaults(MenuState& state, int mask) {
  if (mask & TABLES_APPS) {
    for (int n = 1; n <= APP_COUNT; ++n) state.table[static_cast<std::size_t>(n)] = AppRecord();
    state.shortcut_map = std::string(26, '0');
  }
  if ((mask & TABLES_SETTINGS) == 0) return;
  Settings& s = state.settings;
  s.workEditor = "VZ";
  s.saverMinutes = 3;
  s.externalCommands[0] = "$$E1 $$A";
  s.externalCommands[1] = "$$E1 $$C";
  s.timedLaunch = "00:0011";
  s.fastBootParameters = "ODE5S ODE5O";
  s.selectionColour = 8;
  s.monochrome = 0;
  s.definedDevices = 0;
}

}  // namespace

int run_menu_program(Host& host, const std::string& command_line) {
  MenuState state(host);
  state.rebuild_main_screen = rebuild_after_command;
  state.raw_command_line = command_line;

  // 1. The random numbers, seeded with the seconds of the time of day.
  state.random.seed(seed_from(host.clock));

  // 2. The screen.
  set_up_screen(host.screen);

  // 3. The key codes are the fixed table of menu/ui/keys.h.

  // 4. The operating system's version.
  state.dosMajorVersion = host.dos.major_version();
  if (state.dosMajorVersion == 2) {
    host.console_write("ＭＳ－ＤＯＳのバージョン２には対応していません。\r\n");
    host.console_write("ＺＯＬＴは起動できません。\r\n");
    return 1;
  }

  // 5. Values shared with the other screens.
  state.title_line = "ＺＯＬＴ <<Version 3.06>>";
  state.shortcut_map = std::string(26, '0');
  state.startupExtension = startup_extension_from(host.dos);

  // 6. Leftovers of an earlier run (the files a cut-short save left go once
  // the menu is on screen: main_key_loop).
  const std::vector<std::string> stayed = remove_stale_files(state);
  if (!stayed.empty()) {
    for (const std::string& path : stayed) host.console_write("前回の引き渡しファイルを削除できません： " + path + "\r\n");
    host.console_write("Hit Any Key.");
    host.front.console_read_key();
    host.console_write("\r\n");
  }

  // 7. The data files, with what a save killed between its renames left
  // undone put in place first.
  finish_cut_short_save(state);
  const int loaded = load_tables(state, TABLES_BOTH);
  if (loaded == LOAD_UNREADABLE) {
    host.console_write("環境ファイルを読み込めません： " + state.unreadable_file + "\r\n");
    host.console_write("ＺＯＬＴは起動できません。\r\n");
    return 1;
  }
  if (loaded != LOAD_DONE) {
    // 8. First run: ask before creating the files.
    host.console_write("環境ファイルが指定されたディレクトリに存在しません。\r\n");
    host.console_write("環境ファイルを作成してもいいですか？(N/else):");
    const std::string answer = host.front.console_read_line();
    host.screen.clear_text();
    if (answer == "N" || answer == "n") return 1;
    const int missing = state.missing_files;
    put_first_run_defaults(state, missing);
    set_colour_scheme(state, state.settings.monochrome);
    save_and_tell(state, missing);
  }

  // 9. The menu. Its window closed by the user ends it as Ctrl+C does, with
  // the data files saved first as on ESC RETURN.
  set_colour_scheme(state, state.settings.monochrome);
  host.front.set_close_action([&state] { save_tables(state, TABLES_BOTH); });
  main_key_loop(state);
  host.front.set_close_action(nullptr);

  // Shutdown: both files, whatever changed, then a clear screen.
  const bool saved = save_and_tell(state, TABLES_BOTH) == 0;
  clear_screen_at_end(host.screen);
  return saved ? 0 : MENU_STATUS_NOT_SAVED;
}

}  // namespace zolt
