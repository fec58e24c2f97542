// The screen mode settings: colour or monochrome, and the colour of the
// main menu's selection bar.
#pragma once

namespace zolt {

struct MenuState;

// Works on copies of monochrome and selectionColour and writes them when
// the user presses RETURN on the second item. Returns 1 on every exit, ESC
// too, so the caller always saves ZOLT_SYS.CFG and repaints the menu.
int screen_mode_settings(MenuState& state);

}  // namespace zolt
