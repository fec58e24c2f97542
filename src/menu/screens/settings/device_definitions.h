// The editing of the 16 character-device slots: their names and definition
// files.
#pragma once

#include <array>
#include <string>

namespace zolt {

struct MenuState;

// Names the slots, starts the work editor on their definition files and
// deletes slots (SHIFT+D). n is the entry under the menu cursor, where the
// menu is rebuilt after the editor. Always 1: the names and definedDevices
// are committed when the screen is left.
int edit_device_definitions(MenuState& state, int n);

// The finish step: deviceNames takes the local names; a slot counts as
// defined exactly when its flag is "1", its name is not blank and its
// definition file exists; every other slot loses its name and its file.
// Sets definedDevices.
void finish_device_definitions(MenuState& state, const std::array<std::string, 16>& names, const std::string& flags);

}  // namespace zolt
