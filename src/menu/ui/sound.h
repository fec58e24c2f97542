// The two sounds.
#pragma once

namespace zolt {

struct MenuState;

void error_beep(MenuState& state);   // 1000 Hz, rest, 1000 Hz: one unit each
void key_click(MenuState& state);    // 900 Hz for one unit

}  // namespace zolt
