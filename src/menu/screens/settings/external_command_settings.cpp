// The external command settings.
#include "menu/screens/settings/external_command_settings.h"

#include <array>
#include <string>

#include "menu/model/dialog_rules.h"
#include "menu/model/menu_state.h"
#include "menu/screens/settings/dialog_item.h"
#include "menu/ui/keys.h"
#include "menu/ui/width_conversion.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr int SLOTS = 10;
// A command is as wide as a setting holds (dialog_rules).
constexpr int LINE_WIDTH = static_cast<int>(SETTING_TEXT_WIDTH);

// Slot n belongs to SHIFT + f.n: "外部・" and the full-width last digit of n.
std::string slot_label(int n) { return "外部・" + full_width_digit(n); }

int slot_row(int n) { return n + 4; }

// The macro tokens a command line may hold, shown below the list.
const std::array<std::string, 6> MACRO_REMINDER = {
    "$$A :選択されているアプリの[AUTOEXEC]のフルパス",
    "$$C :選択されているアプリの[CONFIG  ]のフルパス",
    "$$D :選択されているアプリのディレクトリ",
    "$$E1:作業用エディタ",
    "$$E2:コンフィグエディタ",
    "$$F :ファイラ（ファイル操作）",
};

}  // namespace

int external_command_settings(MenuState& state) {
  Screen& screen = state.host.screen;
  Settings& settings = state.settings;

  draw_window(state, 15, 3, 65, 23, WINDOW_FILL);
  reset_bottom_line(state);
  put_text(screen, 3, 15, state.colours.colour_title, "☆外部コマンド設定");
  put_text(screen, 23, 26, state.colours.colour_guide, "[ESC]:ｷｬﾝｾﾙ終了 / [外部・０]で[RET]:登録");
  screen.set_text_colour(7);
  for (std::size_t i = 0; i < MACRO_REMINDER.size(); ++i) {
    screen.locate(16 + static_cast<int>(i), 17);
    screen.print(MACRO_REMINDER[i]);
  }

  // work[n - 1] is slot n.
  std::array<std::string, SLOTS> work;
  for (std::size_t i = 0; i < work.size(); ++i) work[i] = sjis::trim(settings.externalCommands[i]);
  int current = 1;
  int result = 0;

  for (;;) {
    screen.set_text_colour(7);
    for (int n = 1; n <= SLOTS; ++n) {
      if (n == current) continue;
      std::string& line = work[static_cast<std::size_t>(n - 1)];
      line = sjis::trim(line);
      screen.locate(slot_row(n), 19);
      screen.print(slot_label(n) + "|" + sjis::pad(line, LINE_WIDTH));
    }
    put_text(screen, slot_row(current), 19, 3, slot_label(current) + ">");

    std::string& line = work[static_cast<std::size_t>(current - 1)];
    std::string key;
    line = setting_text(edit_dialog_item(state, slot_row(current), 28, line, LINE_WIDTH, key));

    if (key == KEY_RETURN && current == SLOTS) {
      for (std::size_t i = 0; i < work.size(); ++i) settings.externalCommands[i] = work[i];
      result = 1;
      break;
    }
    if (key == KEY_RETURN || key == KEY_DOWN) {
      current = current == SLOTS ? 1 : current + 1;
    } else if (key == KEY_UP) {
      current = current == 1 ? SLOTS : current - 1;
    } else if (key == KEY_ESC) {
      break;
    }
  }

  screen.set_text_colour(7);
  clear_area(state, 15, 3, 65, 23);
  return result;
}

}  // namespace zolt
