// The two sounds. How a sound rings, and how long one unit lasts, is the
// front end's business (the headless front end records the tones).
#include "menu/ui/sound.h"

#include "menu/model/menu_state.h"

namespace zolt {

void error_beep(MenuState& state) {
  state.host.play(sounds::error_beep);
}

void key_click(MenuState& state) {
  state.host.play(sounds::key_click);
}

}  // namespace zolt
