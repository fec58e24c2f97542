// The timed-launch settings. The time is typed digit by digit into fixed
// positions marked by a caret; the page and the number are single digits.
#include "menu/screens/settings/timed_launch_settings.h"

#include <array>
#include <string>

#include "menu/model/data_files.h"
#include "menu/model/dialog_rules.h"
#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/window.h"

namespace zolt {

namespace {

constexpr int ITEMS = 3;
const std::string DIGITS = "1234567890";

// Each label is 11 columns wide: the separator at column 29, the value from
// column 30.
const std::array<std::string, ITEMS> LABELS = {"起 動 時 間", "ページ番 号", "管 理 番 号"};
constexpr std::array<int, ITEMS> ROWS = {10, 12, 14};
// The character of the working value that each time position sets, and
// the column of its caret (the colon's column 32 is skipped).
constexpr std::array<std::size_t, 4> TIME_CHARACTER = {0, 1, 3, 4};
constexpr std::array<int, 4> CARET_COLUMN = {30, 31, 33, 34};

// Page or number of a digit: its position in "1234567890" ("0" is 10); a
// character that is not a digit counts as 1.
int number_of(char c) {
  const std::size_t at = DIGITS.find(c);
  return at == std::string::npos ? 1 : static_cast<int>(at) + 1;
}

std::string value_of(const std::string& work, int item) {
  if (item == 1) return work.substr(0, 5);
  return work.substr(item == 2 ? 5 : 6, 1);
}

}  // namespace

int timed_launch_settings(MenuState& state) {
  Screen& screen = state.host.screen;

  draw_window(state, 15, 8, 65, 18, WINDOW_FILL);
  put_text(screen, 8, 15, state.colours.colour_title, "☆時間指定起動の設定");
  put_text(screen, 18, 26, state.colours.colour_guide, "[ESC]:ｷｬﾝｾﾙ終了 / [管理番号]で[RET]:登録");

  // Exactly seven characters (dialog_rules: a damaged value is completed
  // from the default).
  std::string work = timed_launch_working_value(state.settings.timedLaunch);
  int current = 1;
  int position = 1;   // the digit of the time being typed, 1-4
  int result = 0;

  for (;;) {
    screen.set_text_colour(7);
    for (int item = 1; item <= ITEMS; ++item) {
      if (item == current) continue;
      screen.locate(ROWS[static_cast<std::size_t>(item - 1)], 18);
      screen.print(LABELS[static_cast<std::size_t>(item - 1)] + "|" + value_of(work, item));
    }
    const int page = number_of(work[5]);
    const int row = number_of(work[6]);
    const AppRecord& entry = state.table[static_cast<std::size_t>(entry_number(page, row))];
    screen.locate(16, 18);
    screen.print("起 動アプリ|" + field_text(entry.name, sizeof entry.name));
    screen.locate(11, 30);
    screen.print("     ");

    put_text(screen, ROWS[static_cast<std::size_t>(current - 1)], 18, 3, LABELS[static_cast<std::size_t>(current - 1)] + ">" + value_of(work, current));
    if (current == 1) {
      screen.locate(11, CARET_COLUMN[static_cast<std::size_t>(position - 1)]);
      screen.print("^");
    }

    const std::string key = wait_key(state);
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') {
      if (current == 1) {
        work[TIME_CHARACTER[static_cast<std::size_t>(position - 1)]] = key[0];
        position = position == 4 ? 1 : position + 1;
      } else {
        work[current == 2 ? 5 : 6] = key[0];
      }
    } else if (key == KEY_LEFT) {
      if (current == 1) position = position == 1 ? 4 : position - 1;
    } else if (key == KEY_RIGHT) {
      if (current == 1) position = position == 4 ? 1 : position + 1;
    } else if (key == KEY_UP) {
      current = current == 1 ? ITEMS : current - 1;
      position = 1;
    } else if (key == KEY_RETURN && current == ITEMS) {
      state.settings.timedLaunch = work;
      result = 1;
      break;
    } else if (key == KEY_RETURN || key == KEY_DOWN) {
      current = current == ITEMS ? 1 : current + 1;
      position = 1;
    } else if (key == KEY_ESC) {
      break;
    }
    // Any other key is ignored.
  }

  screen.set_text_colour(7);
  clear_area(state, 15, 8, 65, 18);
  return result;
}

}  // namespace zolt
