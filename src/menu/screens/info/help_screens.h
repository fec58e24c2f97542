// The help window: three pages of the main menu's keys and one of notices.
#pragma once

namespace zolt {

struct MenuState;

// Opens on page 1; LEFT and RIGHT turn the pages cyclically, ESC closes
// (other keys are ignored). Leaves the window's text blank; the caller
// redraws the menu.
void show_help(MenuState& state);

}  // namespace zolt
