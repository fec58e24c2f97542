// The exit confirmation.
#include "menu/screens/info/confirm_exit.h"

#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/window.h"

namespace zolt {

int confirm_exit(MenuState& state) {
  Screen& screen = state.host.screen;
  draw_window(state, 20, 9, 60, 14, WINDOW_FILL);
  put_text(screen, 9, 20, state.colours.colour_title, "☆ＺＯＬＴの終了確認");
  put_text(screen, 12, 22, 7, "ＺＯＬＴを終了してもいいですか？");
  put_text(screen, 14, 22, state.colours.colour_emphasis, "[終了：リターン　／　中止：ＥＳＣ]");
  screen.set_text_colour(7);

  int result = 0;
  for (;;) {
    const std::string k = wait_key(state);
    if (k == KEY_RETURN) { result = 1; break; }
    if (k == KEY_ESC) { result = 0; break; }
  }
  clear_area(state, 20, 9, 60, 14);
  return result;
}

}  // namespace zolt
