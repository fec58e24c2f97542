// The two sounds. How a tone sounds, and how long one unit lasts, is the
// front end's business (the headless front end records them).
#include "menu/ui/sound.h"

#include "menu/core/menu_state.h"

namespace zolt {

void error_beep(MenuState& state) {
  state.host.tone(1000, 1);
  state.host.tone(0, 1);
  state.host.tone(1000, 1);
}

void key_click(MenuState& state) {
  state.host.tone(900, 1);
}

}  // namespace zolt
