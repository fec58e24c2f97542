// The form "☆アプリケーションの登録": name, category, launch kind,
// directory (with a browser on ROLL UP / ROLL DOWN), extension and shortcut
// letter; each field is checked when it is left, and RETURN on the shortcut
// field registers.
//
// The rules by which each field takes its value are dialog_rules (shared
// with the host tool zolt).
//
// Choices of ours:
// - The directory and the extension must also be names that DOS accepts
//   (see dialog_rules.cpp). Host folders with other names still appear in
//   the browser, as the file system returns them.
// - Record 0 holds the values being registered only while the start-up file
//   paths are worked out; it is the blank record again afterwards, because
//   other procedures rely on record 0 being blank.
// - The browser takes its drive from the first character of the directory
//   when that is a letter; a value that starts with anything else browses the
//   hand-over drive, as an empty one does.
#include "menu/screens/settings/application_registration.h"

#include <array>
#include <string>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/dialog_rules.h"
#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "menu/model/startup_files.h"
#include "menu/screens/launch/outside_command.h"
#include "menu/screens/settings/directory_tree.h"
#include "menu/ui/field_editor.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr int LEFT = 15, TOP = 6, RIGHT = 65, BOTTOM = 22;
constexpr int NAME = 1, CATEGORY = 2, KIND = 3, DIRECTORY = 4, EXTENSION = 5, SHORTCUT = 6;

const std::string FULL_WIDTH_BLANK = "　";

struct Field {
  const char* label;
  int width;   // bytes; the launch kind's text is shown in 30 columns
};
const std::array<Field, 7> FIELDS = {{
    {"", 0},
    {"ソフト名", 32},
    {"ソフト種", 26},
    {"起 動 種", 30},
    {"ﾃﾞｨﾚｸﾄﾘｰ", 30},
    {"拡 張 子", 3},
    {"ｼｮｰﾄ･ｶｯﾄ", 1},
}};

int row_of_field(int f) { return 2 * f + 6; }

bool is_blank_key(const std::string& k) {
  return k == " " || k == FULL_WIDTH_BLANK || k == KEY_LEFT || k == KEY_RIGHT;
}

bool is_roll(const std::string& k) { return k == KEY_ROLL_UP || k == KEY_ROLL_DOWN; }

class Registration {
 public:
  Registration(MenuState& state, int n) : state_(state), n_(n), record_(state.table[static_cast<std::size_t>(n)]) {}
  int run();

 private:
  void open();
  void draw_form();
  void draw_field(int f, int colour, const char* marker);
  std::string shown_value(int f) const;
  // Waits for one key on the launch kind; blanks and cursor left/right
  // advance it.
  std::string kind_key();
  std::string edit_key();
  void browse(const std::string& candidate, const std::string& key);
  std::string validated(int f, const std::string& candidate) const;
  // True when the record was written.
  bool try_registration();
  // The start-up-file question: RETURN or ESC, with the choice (1 no, 2 yes).
  std::string ask_about_files(int launch_class, int& choice);
  bool files_missing(int launch_class);
  void run_editors(int launch_class);
  void write_record();

  MenuState& state_;
  const int n_;
  AppRecord& record_;

  std::array<std::string, 7> value_{};   // fields 1, 2, 4, 5, 6 (3 in kind_)
  int kind_ = 1;
  int current_ = NAME;
  std::string shortcuts_;
  std::vector<std::string> list_;
  int count_ = -1;                       // -1: not built
  int index_ = 0;
  std::string list_drive_;
  std::string autoexec_, config_;
};

int Registration::run() {
  open();
  bool draw = true;
  for (;;) {
    if (draw) draw_form();
    draw = true;
    std::string key;
    if (current_ == KIND) {
      key = kind_key();
    } else {
      key = edit_key();
      if (is_roll(key)) {
        draw = false;
        continue;
      }
    }
    if (key == KEY_RETURN && current_ == SHORTCUT && try_registration()) return 1;
    if (key == KEY_UP) {
      current_ = current_ == NAME ? SHORTCUT : current_ - 1;
    } else if (key == KEY_DOWN || key == KEY_RETURN) {
      current_ = current_ == SHORTCUT ? NAME : current_ + 1;
    } else if (key == KEY_ESC) {
      state_.host.screen.set_text_colour(7);
      clear_area(state_, 15, 5, 65, 22);
      return 0;
    }
  }
}

void Registration::open() {
  Screen& screen = state_.host.screen;
  draw_window(state_, LEFT, TOP, RIGHT, BOTTOM, WINDOW_FILL);
  reset_bottom_line(state_);
  put_text(screen, 6, 15, state_.colours.colour_title, "☆アプリケーションの登録");
  put_text(screen, 22, 27, state_.colours.colour_guide, "[ESC]:ｷｬﾝｾﾙ終了 / [ｼｮｰﾄｶｯﾄ]で[RET]:登録");

  if (record_.launch_class() != LAUNCH_CLASS_EMPTY) {
    value_[NAME] = trim(field_text(record_.name, sizeof record_.name));
    value_[CATEGORY] = trim(field_text(record_.category, sizeof record_.category));
    value_[DIRECTORY] = trim(field_text(record_.directory, sizeof record_.directory));
    value_[EXTENSION] = trim(field_text(record_.extension, sizeof record_.extension));
    value_[SHORTCUT] = trim(std::string(1, record_.shortcut));
    kind_ = record_.launch_kind;
  }
  shortcuts_ = state_.shortcut_map;
  // The entry's own letter stays available to it.
  const std::string& own = value_[SHORTCUT];
  if (own.size() == 1 && own[0] >= 'A' && own[0] <= 'Z') shortcuts_[static_cast<std::size_t>(own[0] - 'A')] = '0';
}

std::string Registration::shown_value(int f) const {
  const int width = FIELDS[static_cast<std::size_t>(f)].width;
  const std::string text = f == KIND ? launch_kind_name(kind_) : value_[static_cast<std::size_t>(f)];
  return sjis::pad(text, static_cast<std::size_t>(width));
}

void Registration::draw_field(int f, int colour, const char* marker) {
  Screen& screen = state_.host.screen;
  put_text(screen, row_of_field(f), 17, colour, std::string(FIELDS[static_cast<std::size_t>(f)].label) + marker + shown_value(f));
}

void Registration::draw_form() {
  Screen& screen = state_.host.screen;
  put_text(screen, 20, 17, 7, "ﾌｧｲﾙ編集|しない");
  for (int f = NAME; f <= SHORTCUT; ++f) {
    if (f != current_) draw_field(f, 7, "|");
  }
  draw_field(current_, 3, ">");
}

std::string Registration::kind_key() {
  const std::string k = wait_key(state_);
  if (is_blank_key(k)) {
    kind_ += 1;
    if (kind_ == 4) kind_ = 5;
    if (kind_ == 6) kind_ = 1;
  }
  return k;
}

std::string Registration::edit_key() {
  const std::size_t f = static_cast<std::size_t>(current_);
  state_.host.screen.locate(row_of_field(current_), 26);
  std::string key;
  const std::string candidate = edit_field(state_, value_[f], FIELDS[f].width, key, 0);
  if (current_ == DIRECTORY) browse(candidate, key);
  // After a ROLL key the typed text is dropped (on the directory the browser
  // has set the value).
  if (!is_roll(key)) value_[f] = validated(current_, candidate);
  return key;
}

void Registration::browse(const std::string& candidate, const std::string& key) {
  const std::string typed = sjis::upper_ascii(trim(candidate));
  char letter = typed.empty() ? '\0' : typed[0];
  if (letter < 'A' || letter > 'Z') {
    const std::string handover = build_path(state_, FILE_HANDOVER_BATCH);
    letter = handover.empty() ? '\0' : handover[0];
    if (letter < 'A' || letter > 'Z') letter = static_cast<char>('A' + state_.host.dos.current_drive());
  }
  const std::string drive = std::string(1, letter) + ":";
  if (drive != list_drive_) count_ = -1;
  if (!is_roll(key)) return;
  if (count_ < 0) {
    count_ = 0;
    collect_directory_tree(state_.host.dos, drive, list_, count_);
    list_drive_ = drive;
    index_ = key == KEY_ROLL_UP && count_ > 0 ? -1 : 0;
  }
  if (key == KEY_ROLL_UP) {
    if (index_ < count_) ++index_;
  } else if (index_ > 0) {
    --index_;
  }
  value_[DIRECTORY] = sjis::upper_ascii(trim(list_[static_cast<std::size_t>(index_)]));
}

std::string Registration::validated(int f, const std::string& candidate) const {
  if (f == NAME) return registered_name(candidate);
  if (f == CATEGORY) return registered_category(candidate);
  if (f == DIRECTORY) {
    const TakenValue v = registered_directory(candidate);
    if (v.refused || !file_exists(state_.host.dos, v.value, EXISTS_NONEMPTY_DIR)) return {};
    return v.value;
  }
  if (f == EXTENSION) return registered_extension(state_.startupExtension, candidate).value;
  return registered_shortcut(candidate, shortcuts_).value;
}

bool Registration::try_registration() {
  if (registration_refused(kind_, value_[NAME], value_[DIRECTORY], value_[EXTENSION]) != 0) {
    error_beep(state_);
    return false;
  }
  const int launch_class = kind_ & 3;
  int choice = 1;
  if (launch_class == LAUNCH_CLASS_ZOL || launch_class == LAUNCH_CLASS_BATCH) {
    if (ask_about_files(launch_class, choice) != KEY_RETURN) return false;
    if (choice == 2) run_editors(launch_class);
  }
  write_record();
  return true;
}

bool Registration::files_missing(int launch_class) {
  const Dos& dos = state_.host.dos;
  if (!file_exists(dos, autoexec_, EXISTS_ANY)) return true;
  return launch_class == LAUNCH_CLASS_ZOL && !file_exists(dos, config_, EXISTS_ANY);
}

std::string Registration::ask_about_files(int launch_class, int& choice) {
  // The paths of values not yet written, through record 0.
  AppRecord& scratch = state_.table[0];
  scratch = AppRecord();
  scratch.launch_kind = static_cast<std::int16_t>(launch_class);
  set_field(scratch.directory, sizeof scratch.directory, value_[DIRECTORY]);
  set_field(scratch.extension, sizeof scratch.extension, value_[EXTENSION]);
  autoexec_ = startup_file_path(state_, scratch, STARTUP_AUTOEXEC);
  config_ = startup_file_path(state_, scratch, STARTUP_CONFIG);
  scratch = AppRecord();

  if (files_missing(launch_class)) choice = 2;
  Screen& screen = state_.host.screen;
  const std::string answers = "しないする　";
  for (;;) {
    draw_field(SHORTCUT, 7, "|");
    put_text(screen, 20, 17, 3, "ﾌｧｲﾙ編集>" + answers.substr(static_cast<std::size_t>(6 * choice - 6), 6));
    const std::string k = wait_key(state_);
    if (is_blank_key(k)) choice = 3 - choice;
    // A start-up file that the launch needs and that is missing must be
    // written: "しない" cannot be chosen then.
    if (files_missing(launch_class)) choice = 2;
    if (k == KEY_RETURN || k == KEY_ESC) return k;
  }
}

// An editor that cannot be found is not started: row 25 says which and how
// to set another, and the other file's editor still runs.
void Registration::run_editors(int launch_class) {
  const Settings& s = state_.settings;
  const ToolSetting config_editor = config_file_editor(s);
  const bool edit_autoexec = !tool_missing(state_, ToolSetting::work_editor);
  bool edit_config = false;
  if (launch_class == LAUNCH_CLASS_ZOL) {
    edit_config = config_editor == ToolSetting::work_editor ? edit_autoexec : !tool_missing(state_, config_editor);
  }
  if (edit_config) {
    if (edit_autoexec) run_editor(state_, s.workEditor, autoexec_);
    run_editor_and_redraw(state_, tool_command(s, config_editor), config_, page_of(n_), row_of(n_));
  } else if (edit_autoexec) {
    run_editor_and_redraw(state_, s.workEditor, autoexec_, page_of(n_), row_of(n_));
  }
}

void Registration::write_record() {
  if (kind_ == 3) {
    value_[DIRECTORY].clear();
    value_[EXTENSION].clear();
    value_[SHORTCUT].clear();
  }
  AppRecord r;
  r.launch_kind = static_cast<std::int16_t>(kind_);
  set_field(r.name, sizeof r.name, trim(value_[NAME]));
  set_field(r.category, sizeof r.category, trim(value_[CATEGORY]));
  set_field(r.directory, sizeof r.directory, trim(value_[DIRECTORY]));
  set_field(r.extension, sizeof r.extension, sjis::upper_ascii(trim(value_[EXTENSION])));
  const std::string letter = sjis::cut(sjis::upper_ascii(trim(value_[SHORTCUT])), 1);
  r.shortcut = letter.empty() ? ' ' : letter[0];
  r.device_selection = 0;
  record_ = r;
  if (r.shortcut >= 'A' && r.shortcut <= 'Z') shortcuts_[static_cast<std::size_t>(r.shortcut - 'A')] = '1';
  state_.shortcut_map = shortcuts_;
}

}  // namespace

std::string launch_kind_name(int launch_kind) {
  switch (launch_kind) {
    case 1: return "ＺＯＬ起動・ノーマル";
    case 2: return "バッチファイル起動";
    case 3: return "ダミー・タイトル（非起動）";
    case 5: return "ＺＯＬ起動・別システム";
    default: return {};
  }
}

int register_application(MenuState& state, int n) {
  if (n < 1 || n > APP_COUNT) return 0;
  return Registration(state, n).run();
}

}  // namespace zolt
