// The main key loop.
#pragma once

namespace zolt {

struct MenuState;

// Runs until the user confirms quitting or a launch has been handed over.
void main_key_loop(MenuState& state);

}  // namespace zolt
