// The exit confirmation.
#pragma once

namespace zolt {

struct MenuState;

// Asks whether the menu is to be ended: 1 on RETURN (end), 0 on ESC (stay).
// Every other key is ignored. The window's text is blanked before it returns;
// its graphic frame stays until the caller redraws the screen.
int confirm_exit(MenuState& state);

}  // namespace zolt
