// The settings of the ten external commands of SHIFT + f.1 to f.10.
#pragma once

namespace zolt {

struct MenuState;

// Works on a copy of the ten command lines and writes them when the user
// presses RETURN on the last one: 1 then, 0 after ESC. Saving ZOLT_SYS.CFG
// is the caller's.
int external_command_settings(MenuState& state);

}  // namespace zolt
