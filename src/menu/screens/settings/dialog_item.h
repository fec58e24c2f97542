// Editing one item of a settings dialog with the field editor.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// Edits text in a field at row, col of width columns (mode 0) until a key
// other than ROLL UP and ROLL DOWN ends editing: each of those two starts
// the field again from text, so what was typed since is discarded. key
// receives the ending key.
std::string edit_dialog_item(MenuState& state, int row, int col, const std::string& text, int width,
                             std::string& key);

}  // namespace zolt
