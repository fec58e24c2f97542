// The screen mode settings.
#include "menu/screens/settings/screen_mode_settings.h"

#include <string>

#include "menu/model/menu_state.h"
#include "menu/screens/settings/dialog_item.h"
#include "menu/model/dialog_rules.h"
#include "menu/screens/settings/numeric_text.h"
#include "menu/ui/keys.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr int MODE_ROW = 9;
constexpr int COLOUR_ROW = 11;
constexpr int COLOUR_WIDTH = 2;
const std::string MODE_NAMES = "カラーモード　モノクロモード";   // 14 bytes each
const std::string MARKERS = "|>";
const std::string FULL_WIDTH_BLANK = "　";

// Any value but 0 is the monochrome mode, as the colour scheme takes it.
std::string mode_name(int monochrome) { return MODE_NAMES.substr(monochrome == 0 ? 0 : 14, 14); }

// The colour as a number without blanks.
std::string colour_text(int colour) { return std::to_string(colour); }

void show_item(Screen& screen, int row, const std::string& label, bool current, const std::string& value) {
  put_text(screen, row, 19, current ? 3 : 7, label + MARKERS.substr(current ? 1 : 0, 1) + value);
}

}  // namespace

int screen_mode_settings(MenuState& state) {
  Screen& screen = state.host.screen;

  draw_window(state, 15, 7, 65, 13, WINDOW_FILL);
  put_text(screen, 7, 15, state.colours.colour_title, "☆画面モード設定");
  put_text(screen, 13, 24, state.colours.colour_guide, "[ESC]:ｷｬﾝｾﾙ終了 / [選択ｳｨﾝﾄﾞｳ]で[RET]:登録");

  int monochrome = state.settings.monochrome;
  int colour = state.settings.selectionColour;
  int current = 1;

  for (;;) {
    show_item(screen, MODE_ROW, "画面モード", current == 1, mode_name(monochrome));
    // Padded over the field's two columns, so that a shorter number does
    // not leave a digit of the one typed behind ("99" becomes 3).
    show_item(screen, COLOUR_ROW, "選択ｳｨﾝﾄﾞｳ", current == 2, sjis::pad(colour_text(colour), COLOUR_WIDTH));

    std::string key;
    if (current == 1) {
      for (;;) {
        key = wait_key(state);
        if (key == KEY_LEFT || key == KEY_RIGHT || key == " " || key == FULL_WIDTH_BLANK) {
          monochrome = monochrome == 0 ? 1 : 0;
          break;
        }
        if (key == KEY_UP || key == KEY_DOWN || key == KEY_ESC || key == KEY_RETURN) break;
      }
    } else {
      const std::string edited = edit_dialog_item(state, COLOUR_ROW, 30, colour_text(colour), COLOUR_WIDTH, key);
      const int value = nearest_even_integer(numeric_value(edited));
      colour = selection_colour_of(value);
    }

    if (key == KEY_RETURN && current == 1) {
      current = 2;
    } else if (key == KEY_RETURN) {
      state.settings.monochrome = monochrome;
      state.settings.selectionColour = colour;
      break;
    } else if (key == KEY_ESC) {
      break;
    } else if (key == KEY_UP || key == KEY_DOWN) {
      current = current == 1 ? 2 : 1;
    }
  }

  screen.set_text_colour(7);
  clear_area(state, 15, 7, 65, 13);
  return 1;
}

}  // namespace zolt
