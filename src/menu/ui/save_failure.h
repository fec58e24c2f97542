// Saving the data files from the menu's screens: save_tables, then what it
// reports told on row 25, one message and one key each.
#pragma once

#include "menu/model/data_files.h"

namespace zolt {

struct MenuState;

// Shows the notices of a save on row 25, each until a key is pressed (a
// failure with the error beep); the row, the cursor and the colour are given
// back as they were.
void show_save_notices(MenuState& state, const SaveResult& result);

// save_tables (mask), then its notices; 0 when every requested file was
// written, 1 when one could not be (the user has then been told).
int save_and_tell(MenuState& state, int mask);

}  // namespace zolt
