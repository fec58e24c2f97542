// The environment settings: the two editors, the file manager, the external
// screen saver, the saver's idle time, the fast-reboot tool's parameters and
// the extension of another system's files.
#pragma once

namespace zolt {

struct MenuState;

// Works on a copy of the seven settings and writes them when the user
// presses RETURN on the last item with a work editor set: 1 then, 0 after
// ESC. Saving ZOLT_SYS.CFG is the caller's.
int environment_settings(MenuState& state);

}  // namespace zolt
