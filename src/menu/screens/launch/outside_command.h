// Running an outside command from a screen (the command interpreter, an
// editor, ZOL) on the cleared screen, and giving the menu back afterwards.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// Runs a command line through the command interpreter ("" = the interpreter
// itself), then rebuilds the whole screen (MenuState::rebuild_main_screen).
void run_command_and_redraw(MenuState& state, const std::string& command, int page, int row);
// The same for a ZOL command line: when ZOL returns with a failure status,
// its message stays on the console until a key is pressed, and only then is
// the menu drawn again.
void run_zol_and_redraw(MenuState& state, const std::string& command, int page, int row);

}  // namespace zolt
