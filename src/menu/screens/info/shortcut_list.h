// The list of the shortcut letters in use.
#pragma once

#include <array>
#include <string>

namespace zolt {

struct MenuState;

// Shows, in a window over the menu, the application behind each letter A to
// Z, until any key is pressed. Leaves the window's text blank; the caller
// redraws the menu.
void show_shortcut_list(MenuState& state);

// The 26 entries of the list, each exactly 32 bytes: the trimmed name of the
// last launchable record with that letter, when shortcut_map marks the
// letter as taken; blanks otherwise.
std::array<std::string, 26> shortcut_entries(const MenuState& state);

}  // namespace zolt
