// The colour scheme that follows the screen mode setting.
#pragma once

namespace zolt {

struct MenuState;

// Sets the seven colour roles from monochrome (0 = colour mode, any other
// value = monochrome mode).
void set_colour_scheme(MenuState& state, int monochrome);

}  // namespace zolt
