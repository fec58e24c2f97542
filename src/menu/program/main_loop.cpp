// The main key loop: polls the keyboard, the shift state and the clock, keeps
// the clock running, starts the screen saver after the idle time, launches
// the timed entry at its time and dispatches every key.
#include "menu/program/main_loop.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "menu/program/main_screen.h"
#include "menu/screens/info/confirm_exit.h"
#include "menu/screens/info/help_screens.h"
#include "menu/screens/info/screen_saver.h"
#include "menu/screens/info/shortcut_list.h"
#include "menu/screens/info/startup_file_viewer.h"
#include "menu/screens/launch/launch.h"
#include "menu/screens/launch/outside_command.h"
#include "menu/screens/settings/application_deletion.h"
#include "menu/screens/settings/application_registration.h"
#include "menu/screens/settings/device_definitions.h"
#include "menu/screens/settings/device_selection.h"
#include "menu/screens/settings/environment_settings.h"
#include "menu/screens/settings/external_command_settings.h"
#include "menu/screens/settings/screen_mode_settings.h"
#include "menu/screens/settings/timed_launch_settings.h"
#include "menu/ui/keys.h"
#include "menu/ui/save_failure.h"
#include "menu/ui/shift_state.h"
#include "menu/ui/sound.h"

namespace zolt {

namespace {

const std::string DIGITS = "1234567890";
// The symbols that SHIFT with the digit keys 1, 2, ... types, for a terminal
// that sends the symbol instead of reporting the key (a reported digit with
// SHIFT, or a symbol whose digit key the front end names, selects its page
// below). ZOLT_KEYBOARD names the layout: jis, the
// PC-98's, by default (SHIFT+0 types nothing there), or us.
const std::string PAGE_SYMBOLS_JIS = "!\"#$%&'()";
const std::string PAGE_SYMBOLS_US = "!@#$%^&*()";

const std::string& page_symbols(const MenuState& s) {
  const auto layout = s.host.dos.get_env("ZOLT_KEYBOARD");
  return layout && *layout == "us" ? PAGE_SYMBOLS_US : PAGE_SYMBOLS_JIS;
}
const std::string KEY_SPACE = " ";
const std::string KEY_UNDERSCORE = "_";
const std::string KEY_SLASH = "/";
// The ends of the letter and digit ranges of the key table.
const std::string LETTER_A = "A";
const std::string LETTER_Z = "Z";
const std::string DIGIT_0 = "0";
const std::string DIGIT_9 = "9";

// 1-based position of a one-character key in a set, 0 when not in it.
int position_in(const std::string& set, const std::string& k) {
  if (k.size() != 1) return 0;
  const std::size_t at = set.find(k[0]);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// The last decimal digit of 1-10 as the character of DIGITS.
char digit_of(int v) { return DIGITS[static_cast<std::size_t>((v - 1) % 10)]; }

// The timed-launch target: the 6th and 7th characters of timedLaunch as
// positions in "1234567890"; 0 when a character is missing or not a digit.
//
// Such a target names no entry. The loop treats it like an empty entry: "_"
// cannot switch the timed launch on, an exchange leaves timedLaunch alone,
// and if the setting changes to such a value while the timed launch is on,
// it switches itself off at its time with error_beep instead of launching.
// (The page and row always come from characters 6 and 7, also for "_": a
// timedLaunch is at most 7 characters long, so its last character is the
// 7th whenever the target is a real entry.)
struct TimedTarget {
  int page = 0;
  int row = 0;
  bool names_entry() const { return page >= 1 && row >= 1; }
  int entry() const { return entry_number(page, row); }
};

TimedTarget timed_target(const Settings& settings) {
  const std::string& t = settings.timedLaunch;
  TimedTarget target;
  if (t.size() >= 6) target.page = position_in(DIGITS, t.substr(5, 1));
  if (t.size() >= 7) target.row = position_in(DIGITS, t.substr(6, 1));
  return target;
}

std::string first_five(const std::string& s) { return s.substr(0, 5); }

class MainLoop {
 public:
  explicit MainLoop(MenuState& state) : state_(state) {}

  // One pass: waits for one key (or the saver, or the timed launch) and acts
  // on it. False when the loop is to end.
  bool pass();

 private:
  // A key with the state that came with it.
  struct Polled {
    std::string code;
    std::string typed;             // the key as typed, before upper-casing
    int shift = 0;                 // the shift flag
    std::uint8_t state_byte = 0;   // SHIFT, CAPS, CTRL at the poll
    bool from_timer = false;       // RETURN made by the timed launch
  };

  Polled poll_for_key();
  bool timed_launch_due(const DateTime& now);
  // Acts on the key by the first row of KEY_TABLE that matches it; false
  // when the loop is to end. Leaves the code as RETURN when the selected
  // entry is to be launched. A key that no row matches is ignored.
  bool dispatch(Polled& key);

  // A handler of one key (or range of keys) of the key table: it tests the
  // row's conditions (shift flag, launch class, settings) itself, in the
  // order of the rows. False when the loop is to end.
  using KeyHandler = bool (MainLoop::*)(Polled& key);
  // How a row compares the key code: equal to first; from first to last as
  // byte strings; or one of the page symbols of the keyboard layout.
  enum class Match { code, range, page_symbol };
  struct KeyRow {
    Match match;
    const std::string* first;
    const std::string* last;
    KeyHandler handler;
  };
  static const KeyRow KEY_TABLE[];
  bool row_matches(const KeyRow& row, const std::string& k) const;

  bool on_return(Polled& key);
  bool on_esc(Polled& key);
  bool on_ins(Polled& key);
  bool on_del(Polled& key);
  bool on_roll_up(Polled& key);
  bool on_roll_down(Polled& key);
  bool on_tab(Polled& key);
  bool on_bs(Polled& key);
  bool on_home_clr(Polled& key);
  bool on_help(Polled& key);
  bool on_space(Polled& key);
  bool on_underscore(Polled& key);
  bool on_slash(Polled& key);
  bool on_up(Polled& key);
  bool on_down(Polled& key);
  bool on_right(Polled& key);
  bool on_left(Polled& key);
  bool on_letter(Polled& key);
  bool on_page_symbol(Polled& key);
  bool on_digit(Polled& key);
  bool on_fkey(Polled& key);
  bool on_shift_fkey(Polled& key);

  bool launch_selected();
  void exchange();
  void switch_timed_launch();
  void shortcut_launch(Polled& key);

  int selected() const { return entry_number(state_.currentPage, state_.currentRow); }
  int launch_class_of(int n) const {
    if (n < 1 || n > APP_COUNT) return 0;
    return state_.table[static_cast<std::size_t>(n)].launch_class();
  }
  bool at_timed_target() const {
    const TimedTarget t = timed_target(state_.settings);
    return t.page == state_.currentPage && t.row == state_.currentRow;
  }
  void redraw() { redraw_menu(state_, state_.currentPage, state_.currentRow); }
  void run(const std::string& command) {
    run_command_and_redraw(state_, command, state_.currentPage, state_.currentRow);
  }
  void run_zol(const std::string& command) {
    run_zol_and_redraw(state_, command, state_.currentPage, state_.currentRow);
  }

  MenuState& state_;
  // The minute ("yyyy-mm-dd hh:mm") in which the timed launch last fired.
  // On the PC-98 a launch never returns to the same run of the menu (a
  // batch launch ends it, ZOL restarts the machine); on the host ZOL
  // returns, so the timed launch fires at most once in its minute instead of
  // launching again and again until the minute is over.
  std::string fired_minute_;
};

bool MainLoop::pass() {
  // On the PC-98 each pass also made a disk BIOS call (interrupt 1Bh) for
  // the current drive when it was a fixed disk; its result was never used and
  // it has no meaning on the host, so none is made.
  Polled key = poll_for_key();
  flush_keys(state_);

  // A one-character key counts in upper case; the key as typed decides a
  // shortcut.
  key.typed = key.code;
  if (key.code.size() == 1 && key.code[0] >= 'a' && key.code[0] <= 'z') {
    key.code[0] = static_cast<char>(key.code[0] - 'a' + 'A');
  }

  if (!dispatch(key)) return false;
  if (key.code == KEY_RETURN && !launch_selected()) return false;
  flush_keys(state_);
  return true;
}

MainLoop::Polled MainLoop::poll_for_key() {
  const Settings& settings = state_.settings;
  DateTime now = state_.host.clock.now();
  // The idle base: whole seconds since midnight at which this idle period
  // began; during the minute 00:00 it is 0.
  // (Rounded by hand: the menu needs no maths library.)
  const double since = now.seconds_since_midnight();
  const double whole = static_cast<double>(static_cast<long long>(since));
  double base = first_five(now.hhmmss()) == "00:00" ? 0.0 : since - whole >= 0.5 ? whole + 1.0 : whole;

  Polled key;
  for (;;) {
    key.code = read_key(state_);
    key.state_byte = state_.host.shift_state();
    key.shift = shift_held(key.state_byte);
    // A digit key pressed with SHIFT selects its page whatever symbol it
    // typed, where the front end knows the key (kitty's key reports).
    if (key.shift == 1 && !key.code.empty() && state_.host.digit_key() != 0)
      key.code = std::string(1, state_.host.digit_key());
    draw_clock(state_);
    now = state_.host.clock.now();
    if (first_five(now.hhmmss()) == "00:00") base = 0.0;   // the count restarts at midnight

    // A negative idle time (typed as -1 in the environment settings) means
    // never, as 0 does: taken literally the saver would start at once after
    // every key and the menu could not be used.
    if (key.code.empty() && settings.saverMinutes > 0 &&
        now.seconds_since_midnight() >= base + 60.0 * settings.saverMinutes) {
      key.code = KEY_SLASH;
    }

    if (timed_launch_due(now)) {
      const TimedTarget target = timed_target(settings);
      if (!target.names_entry()) {
        state_.timedLaunchArmed = 0;
        draw_timed_indicator(state_);
        error_beep(state_);
      } else {
        const int m = target.entry();
        const int cls = launch_class_of(m);
        if (cls == LAUNCH_CLASS_EMPTY || cls == LAUNCH_CLASS_DUMMY) {
          state_.timedLaunchArmed = 0;
          draw_timed_indicator(state_);
        }
        const int old_page = state_.currentPage;
        const int old_row = state_.currentRow;
        state_.currentPage = target.page;
        state_.currentRow = target.row;
        if (cls == LAUNCH_CLASS_EMPTY || cls == LAUNCH_CLASS_DUMMY) {
          // No launch follows to repaint the screen, so show where the
          // cursor went (a launch repaints or ends the menu itself).
          if (old_page != target.page) draw_menu_list(state_, target.page);
          move_cursor_bar(state_, target.row, old_row);
        }
        key.code = KEY_RETURN;
        key.shift = 0;
        key.from_timer = true;
      }
    }

    if (!key.code.empty()) return key;
    // Wait in the front end instead of spinning; the timeout keeps the
    // clock, the idle timer and the timed launch on time.
    state_.host.wait_for_input(POLL_WAIT_MS);
  }
}

bool MainLoop::timed_launch_due(const DateTime& now) {
  if (state_.timedLaunchArmed != 1) return false;
  const std::string hhmm = first_five(now.hhmmss());
  if (hhmm != first_five(state_.settings.timedLaunch)) return false;
  const std::string minute = now.yyyymmdd() + " " + hhmm;
  if (minute == fired_minute_) return false;
  fired_minute_ = minute;
  return true;
}

// The key table, in the order in which the rows are tried. The ranges
// compare the code as a byte string: special keys (first byte 00h) and
// control codes sort below "0" and "A", half-width katakana above "Z".
const MainLoop::KeyRow MainLoop::KEY_TABLE[] = {
    {Match::code, &KEY_RETURN, nullptr, &MainLoop::on_return},
    {Match::code, &KEY_ESC, nullptr, &MainLoop::on_esc},
    {Match::code, &KEY_INS, nullptr, &MainLoop::on_ins},
    {Match::code, &KEY_DEL, nullptr, &MainLoop::on_del},
    {Match::code, &KEY_ROLL_UP, nullptr, &MainLoop::on_roll_up},
    {Match::code, &KEY_ROLL_DOWN, nullptr, &MainLoop::on_roll_down},
    {Match::code, &KEY_TAB, nullptr, &MainLoop::on_tab},
    {Match::code, &KEY_BS, nullptr, &MainLoop::on_bs},
    {Match::code, &KEY_HOME_CLR, nullptr, &MainLoop::on_home_clr},
    {Match::code, &KEY_HELP, nullptr, &MainLoop::on_help},
    {Match::code, &KEY_SPACE, nullptr, &MainLoop::on_space},
    {Match::code, &KEY_UNDERSCORE, nullptr, &MainLoop::on_underscore},
    {Match::code, &KEY_SLASH, nullptr, &MainLoop::on_slash},
    {Match::code, &KEY_UP, nullptr, &MainLoop::on_up},
    {Match::code, &KEY_DOWN, nullptr, &MainLoop::on_down},
    {Match::code, &KEY_RIGHT, nullptr, &MainLoop::on_right},
    {Match::code, &KEY_LEFT, nullptr, &MainLoop::on_left},
    {Match::range, &LETTER_A, &LETTER_Z, &MainLoop::on_letter},
    {Match::page_symbol, nullptr, nullptr, &MainLoop::on_page_symbol},
    {Match::range, &DIGIT_0, &DIGIT_9, &MainLoop::on_digit},
    {Match::range, &KEY_F1, &KEY_F10, &MainLoop::on_fkey},
    {Match::range, &KEY_SHIFT_F1, &KEY_SHIFT_F10, &MainLoop::on_shift_fkey},
};

bool MainLoop::row_matches(const KeyRow& row, const std::string& k) const {
  switch (row.match) {
    case Match::code:
      return k == *row.first;
    case Match::range:
      return k >= *row.first && k <= *row.last;
    case Match::page_symbol:
      return position_in(page_symbols(state_), k) != 0;
  }
  return false;
}

bool MainLoop::dispatch(Polled& key) {
  for (const KeyRow& row : KEY_TABLE) {
    if (row_matches(row, key.code)) return (this->*row.handler)(key);
  }
  return true;   // any other key is ignored
}

bool MainLoop::on_return(Polled& key) {
  MenuState& s = state_;
  const int n = selected();
  // The timed launch's RETURN carries no CTRL: the host's shift state is
  // that of the last key taken, which may be long past.
  if (!key.from_timer && ctrl_held(key.state_byte)) run_zol("ZOL F>Nul");
  const int cls = launch_class_of(n);
  if (cls == LAUNCH_CLASS_ZOL || cls == LAUNCH_CLASS_BATCH) {
    if (key.shift == 1) {
      view_startup_files(s, s.table[static_cast<std::size_t>(n)]);
      redraw();
      key.code.clear();
    }
    // Without SHIFT the launch follows.
  } else {
    error_beep(s);
    key.code.clear();
  }
  return true;
}

bool MainLoop::on_esc(Polled& key) {
  MenuState& s = state_;
  if (key.shift == 1) {
    run("");
  } else {
    key_click(s);
    if (confirm_exit(s) != 0) return false;
    redraw();
  }
  return true;
}

bool MainLoop::on_ins(Polled&) {
  MenuState& s = state_;
  key_click(s);
  if (register_application(s, selected()) == 1) save_and_tell(s, TABLES_APPS);
  redraw();
  return true;
}

bool MainLoop::on_del(Polled&) {
  MenuState& s = state_;
  const int n = selected();
  if (launch_class_of(n) == LAUNCH_CLASS_EMPTY) {
    error_beep(s);
  } else {
    // The table first, then the files (see application_deletion.h).
    std::vector<std::string> files;
    if (delete_application(s, n, files) == 1 && save_and_tell(s, TABLES_APPS) == 0) delete_startup_files(s, files);
    redraw();
  }
  return true;
}

bool MainLoop::on_roll_up(Polled&) {
  MenuState& s = state_;
  key_click(s);
  if (edit_device_definitions(s, selected()) == 1) save_and_tell(s, TABLES_SETTINGS);
  redraw();
  return true;
}

bool MainLoop::on_roll_down(Polled&) {
  MenuState& s = state_;
  const int n = selected();
  if (launch_class_of(n) == LAUNCH_CLASS_BATCH && s.settings.definedDevices != 0) {
    key_click(s);
    if (select_devices(s, n) == 1) save_and_tell(s, TABLES_APPS);
    redraw();
  } else {
    error_beep(s);
  }
  return true;
}

bool MainLoop::on_tab(Polled& key) {
  MenuState& s = state_;
  key_click(s);
  const int changed = key.shift == 1 ? external_command_settings(s) : environment_settings(s);
  if (changed == 1) save_and_tell(s, TABLES_SETTINGS);
  redraw();
  return true;
}

bool MainLoop::on_bs(Polled& key) {
  MenuState& s = state_;
  key_click(s);
  const int changed = key.shift == 1 ? screen_mode_settings(s) : timed_launch_settings(s);
  if (changed == 1) save_and_tell(s, TABLES_SETTINGS);
  redraw();
  return true;
}

bool MainLoop::on_home_clr(Polled& key) {
  const ToolSetting tool = key.shift == 1 ? ToolSetting::work_editor : ToolSetting::filer;
  const std::string& command = tool_command(state_.settings, tool);
  if (!trim(command).empty()) {
    if (!tool_missing(state_, tool)) run(command);
  } else {
    error_beep(state_);
  }
  return true;
}

bool MainLoop::on_help(Polled& key) {
  MenuState& s = state_;
  key_click(s);
  if (key.shift == 1) {
    show_shortcut_list(s);
  } else {
    show_help(s);
  }
  redraw();
  return true;
}

bool MainLoop::on_space(Polled&) {
  exchange();
  return true;
}

bool MainLoop::on_underscore(Polled&) {
  switch_timed_launch();
  return true;
}

bool MainLoop::on_slash(Polled&) {
  MenuState& s = state_;
  if (trim(s.settings.externalSaver).empty() || s.timedLaunchArmed == 1) {
    run_builtin_saver(s);
    redraw();
  } else {
    run(s.settings.externalSaver);
  }
  return true;
}

bool MainLoop::on_up(Polled&) {
  MenuState& s = state_;
  const int row = s.currentRow - 1 == 0 ? 10 : s.currentRow - 1;
  move_cursor_bar(s, row, s.currentRow);
  s.currentRow = row;
  return true;
}

bool MainLoop::on_down(Polled&) {
  MenuState& s = state_;
  const int row = s.currentRow + 1 == 11 ? 1 : s.currentRow + 1;
  move_cursor_bar(s, row, s.currentRow);
  s.currentRow = row;
  return true;
}

bool MainLoop::on_right(Polled&) {
  MenuState& s = state_;
  s.currentPage = s.currentPage + 1 == 11 ? 1 : s.currentPage + 1;
  draw_menu_list(s, s.currentPage);
  return true;
}

bool MainLoop::on_left(Polled&) {
  MenuState& s = state_;
  s.currentPage = s.currentPage - 1 == 0 ? 10 : s.currentPage - 1;
  draw_menu_list(s, s.currentPage);
  return true;
}

bool MainLoop::on_letter(Polled& key) {
  shortcut_launch(key);
  return true;
}

bool MainLoop::on_page_symbol(Polled& key) {
  MenuState& s = state_;
  s.currentPage = position_in(page_symbols(s), key.code);
  draw_menu_list(s, s.currentPage);
  return true;
}

bool MainLoop::on_digit(Polled& key) {
  MenuState& s = state_;
  if (key.shift == 1) {
    s.currentPage = position_in(DIGITS, key.code);
    draw_menu_list(s, s.currentPage);
  } else {
    const int row = position_in(DIGITS, key.code);
    move_cursor_bar(s, row, s.currentRow);
    s.currentRow = row;
  }
  return true;
}

bool MainLoop::on_fkey(Polled& key) {
  MenuState& s = state_;
  const std::string& k = key.code;
  const int d = static_cast<unsigned char>(k[1]) - static_cast<unsigned char>(KEY_F1[1]);
  if (probe_drive(s.host.dos, d) < 0) {
    error_beep(s);
  } else {
    run_zol(std::string("ZOL ") + static_cast<char>('A' + d) + ":\\>Nul");
  }
  return true;
}

bool MainLoop::on_shift_fkey(Polled& key) {
  MenuState& s = state_;
  const std::string& k = key.code;
  const int c = static_cast<unsigned char>(k[1]) - static_cast<unsigned char>(KEY_SHIFT_F1[1]) + 1;
  if (!trim(s.settings.externalCommands[static_cast<std::size_t>(c - 1)]).empty()) {
    // The hand-over batch is written: the menu ends and the launcher runs
    // it. When it could not be written the user has been told; stay.
    if (write_command_batch(s, c, selected()) == COMMAND_BATCH_WRITTEN) return false;
    redraw();
  } else {
    error_beep(s);
  }
  return true;
}

void MainLoop::shortcut_launch(Polled& key) {
  MenuState& s = state_;
  // The letter counts as typed with SHIFT when CAPS turns its case round,
  // or when SHIFT was held.
  const bool caps = caps_locked(key.state_byte);
  const char as_typed = key.typed.size() == 1 ? key.typed[0] : '\0';
  const bool lower = as_typed >= 'a' && as_typed <= 'z';
  const bool upper = as_typed >= 'A' && as_typed <= 'Z';
  if (!((lower && caps) || (upper && !caps) || key.shift == 1)) return;
  for (int i = 1; i <= APP_COUNT; ++i) {
    const AppRecord& record = s.table[static_cast<std::size_t>(i)];
    const int cls = record.launch_class();
    if (record.shortcut == key.code[0] && (cls == LAUNCH_CLASS_ZOL || cls == LAUNCH_CLASS_BATCH)) {
      s.currentPage = page_of(i);
      s.currentRow = row_of(i);
      key.code = KEY_RETURN;
      return;
    }
  }
}

void MainLoop::exchange() {
  MenuState& s = state_;
  const int n = selected();
  if (s.swapSource == 0) {
    s.swapSource = n;
  } else {
    // The timed launch follows the application it names.
    const TimedTarget t = timed_target(s.settings);
    if (t.names_entry()) {
      std::string& timed = s.settings.timedLaunch;
      if (t.page == s.currentPage && t.row == s.currentRow) {
        timed[5] = digit_of(page_of(s.swapSource));
        timed[6] = digit_of(row_of(s.swapSource));
      } else if (t.entry() == s.swapSource) {
        timed[5] = digit_of(s.currentPage);
        timed[6] = digit_of(s.currentRow);
      }
    }
    std::swap(s.table[static_cast<std::size_t>(n)], s.table[static_cast<std::size_t>(s.swapSource)]);
    save_and_tell(s, TABLES_BOTH);
    s.swapSource = 0;
  }
  key_click(s);
  draw_menu_list(s, s.currentPage);
}

void MainLoop::switch_timed_launch() {
  MenuState& s = state_;
  const TimedTarget t = timed_target(s.settings);
  const int cls = t.names_entry() ? launch_class_of(t.entry()) : LAUNCH_CLASS_EMPTY;
  if (cls == LAUNCH_CLASS_ZOL || cls == LAUNCH_CLASS_BATCH) {
    s.timedLaunchArmed = 1 - s.timedLaunchArmed;
    // Switched on again: the timed launch may fire in the current minute.
    if (s.timedLaunchArmed == 1) fired_minute_.clear();
    key_click(s);
  } else {
    s.timedLaunchArmed = 0;
  }
  draw_timed_indicator(s);
}

bool MainLoop::launch_selected() {
  MenuState& s = state_;
  const int n = selected();
  const int cls = launch_class_of(n);
  if (cls == LAUNCH_CLASS_ZOL) {
    const ZolLaunch zol = prepare_zol_launch(s, n);
    if (zol.error == ZOL_LAUNCH_READY) {
      // ZOL normally restarts the machine; when it returns, the menu goes on.
      run_zol(zol.command_line);
    } else {
      show_zol_launch_error(s, zol.error, n);
      if (at_timed_target()) s.timedLaunchArmed = 0;
      redraw();
    }
  } else if (cls == LAUNCH_CLASS_BATCH) {
    const int r = prepare_batch_launch(s, n);
    if (r == BATCH_LAUNCH_READY) return false;   // the launcher runs the hand-over files
    // LAUNCH_WRITE_FAILED: the user has been told already.
    if (r == BATCH_AUTOEXEC_MISSING || r == BATCH_DEVICE_FILE_MISSING) show_batch_launch_error(s, r, n);
    if (at_timed_target()) s.timedLaunchArmed = 0;
    redraw();
  }
  return true;
}

}  // namespace

void main_key_loop(MenuState& state) {
  state.currentPage = 1;
  state.currentRow = 1;
  state.timedLaunchArmed = 0;
  state.swapSource = 0;
  draw_menu_first(state);
  // The first frame goes out before the housekeeping that nothing on it
  // waits for: what saves of an earlier run that were cut short left in the
  // settings folder (before any save of this run can be asked for).
  state.host.front.present(state.host.screen);
  remove_save_leftovers(state);
  MainLoop loop(state);
  while (loop.pass()) {
  }
}

}  // namespace zolt
