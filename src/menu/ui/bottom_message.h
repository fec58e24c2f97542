// A message on row 25 until a key is pressed, with the row given back.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// head + path (shortened in front, never inside a double-byte character,
// when it must be) + " Hit Any Key.", within one row.
std::string message_with_path(const std::string& head, const std::string& path);

// Shows message on row 25 until a key is pressed (with the error beep when
// beep is set; type-ahead discarded first when flush is set), then gives the
// row, the cursor and the colour back as they were, so that every caller's
// screen stays whole.
void show_bottom_message(MenuState& state, const std::string& message, bool beep, bool flush = false);

}  // namespace zolt
