// The environment settings.
#include "menu/screens/settings/environment_settings.h"

#include <array>
#include <optional>
#include <string>

#include "menu/model/data_files.h"
#include "menu/model/dialog_rules.h"
#include "menu/model/menu_state.h"
#include "menu/screens/launch/outside_command.h"
#include "menu/screens/settings/dialog_item.h"
#include "menu/screens/settings/numeric_text.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"
#include "platform/command_words.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr int ITEMS = 7;
constexpr int SAVER_ITEM = 5;
constexpr int EXTENSION_ITEM = 7;
// The text fields are as wide as a setting holds (dialog_rules).
constexpr int TEXT_WIDTH = static_cast<int>(SETTING_TEXT_WIDTH);
constexpr int SHORT_WIDTH = 3;

// Every label is 12 columns wide.
const std::array<std::string, ITEMS> LABELS = {
    "作業用ｴﾃﾞｨﾀｰ", "ｺﾝﾌｨｸﾞｴﾃﾞｨﾀｰ", "ファイル操作", "CRT保護･外部", "ｾｰﾊﾞ起動時間", "ＺＯＬﾊﾟﾗﾒｰﾀ", "別ｼｽﾃﾑ拡張子",
};
constexpr std::array<int, ITEMS> WIDTHS = {TEXT_WIDTH, TEXT_WIDTH, TEXT_WIDTH, TEXT_WIDTH,
                                           SHORT_WIDTH, TEXT_WIDTH, SHORT_WIDTH};

int item_row(int item) { return 2 * item + 6; }

// The saver time as the dialog keeps it: the decimal form of its value, cut
// to three characters.
std::string saver_text(const std::string& text) {
  return sjis::cut(decimal_form(numeric_value(sjis::trim(text))), SHORT_WIDTH);
}

// The host's own editor ($VISUAL, else $EDITOR) as the work editor setting
// would name it: the program by its name alone (the interpreter reads a
// host path such as /usr/bin/vim as a DOS path), with its arguments; ""
// when neither is set, names a program the interpreter would not find,
// holds a control character or does not fit the field.
std::string host_editor(MenuState& state, std::string& variable) {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const std::optional<std::string> value = state.host.dos.get_env(name);
    if (!value || sjis::trim(*value).empty()) continue;
    variable = name;
    std::string line = sjis::trim(*value);
    for (unsigned char c : line) {
      if (c < 0x20 || c == 0x7F) return {};
    }
    const std::string word = program_word(line);
    const std::size_t slash = word.rfind('/');
    if (slash != std::string::npos) line = line.substr(line.find(word) + slash + 1);
    if (line.size() > TEXT_WIDTH || !command_program_found(state, line)) return {};
    return line;
  }
  return {};
}

// A hint on row 25 while the work editor that is set cannot be found (a
// first run's VZ on a host without it): the host's own editor, to be typed
// in. The settings keep what they hold until the user confirms.
bool show_editor_hint(MenuState& state) {
  if (command_program_found(state, state.settings.workEditor)) return false;
  std::string variable;
  const std::string editor = host_editor(state, variable);
  if (editor.empty()) return false;
  put_text(state.host.screen, 25, 1, 7, sjis::cut("ヒント: 作業用ｴﾃﾞｨﾀｰに " + editor + " ($" + variable + ") が使えます", TEXT_COLS));
  return true;
}

}  // namespace

int environment_settings(MenuState& state) {
  Screen& screen = state.host.screen;
  Settings& settings = state.settings;

  draw_window(state, 15, 6, 65, 22, WINDOW_FILL);
  reset_bottom_line(state);
  put_text(screen, 6, 15, state.colours.colour_title, "☆ＺＯＬＴ環境設定");
  put_text(screen, 22, 22, state.colours.colour_guide, "[ESC]:ｷｬﾝｾﾙ終了 / [別ｼｽﾃﾑ拡張子]で[RET]:登録");
  const bool hint_shown = show_editor_hint(state);

  // work[i - 1] is item i.
  std::array<std::string, ITEMS> work = {
      settings.workEditor,    settings.configEditor,       settings.filer,
      settings.externalSaver, std::to_string(settings.saverMinutes), settings.fastBootParameters,
      settings.otherSystemExtension,
  };
  int current = 1;
  int result = 0;

  for (;;) {
    screen.set_text_colour(7);
    for (int i = 1; i <= ITEMS; ++i) {
      if (i == current) continue;
      std::string& text = work[static_cast<std::size_t>(i - 1)];
      text = sjis::trim(text);
      if (i == SAVER_ITEM) text = saver_text(text);
      if (i == EXTENSION_ITEM) text = sjis::cut(sjis::upper_ascii(text), SHORT_WIDTH);
      screen.locate(item_row(i), 18);
      screen.print(LABELS[static_cast<std::size_t>(i - 1)] + "|" + sjis::pad(text, TEXT_WIDTH));
    }
    put_text(screen, item_row(current), 18, 3, LABELS[static_cast<std::size_t>(current - 1)] + ">");

    std::string& text = work[static_cast<std::size_t>(current - 1)];
    std::string key;
    const std::string edited =
        edit_dialog_item(state, item_row(current), 31, text, WIDTHS[static_cast<std::size_t>(current - 1)], key);
    if (current == SAVER_ITEM) {
      text = saver_text(edited);
    } else if (current == EXTENSION_ITEM) {
      text = other_system_extension(state.startupExtension, edited).refused ? std::string() : sjis::upper_ascii(edited);
    } else {
      text = edited;
    }

    if (key == KEY_RETURN && current == EXTENSION_ITEM) {
      if (work_editor_refused(work[0])) {
        // No work editor: the confirmation is refused and the cursor goes
        // round to the first item.
        error_beep(state);
        current = 1;
        continue;
      }
      const auto text_of = [&](int item) { return setting_text(work[static_cast<std::size_t>(item - 1)]); };
      settings.workEditor = text_of(1);
      settings.configEditor = text_of(2);
      settings.filer = text_of(3);
      settings.externalSaver = text_of(4);
      settings.fastBootParameters = text_of(6);
      settings.saverMinutes = nearest_even_integer(numeric_value(work[SAVER_ITEM - 1]));
      settings.otherSystemExtension = other_system_extension(state.startupExtension, work[EXTENSION_ITEM - 1]).value;
      result = 1;
      break;
    }
    if (key == KEY_RETURN || key == KEY_DOWN) {
      current = current == ITEMS ? 1 : current + 1;
    } else if (key == KEY_UP) {
      current = current == 1 ? ITEMS : current - 1;
    } else if (key == KEY_ESC) {
      break;
    }
  }

  screen.set_text_colour(7);
  clear_area(state, 15, 6, 65, 22);
  if (hint_shown) reset_bottom_line(state);
  return result;
}

}  // namespace zolt
