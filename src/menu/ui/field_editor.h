// The one-line Shift-JIS field editor through which every dialog lets the
// user type a value.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// Edits a field of width columns (= bytes) that begins at the screen's
// cursor position, starting from text, and returns the content without its
// trailing blanks (half-width and full-width) when one of KEY_ROLL_UP,
// KEY_ROLL_DOWN, KEY_UP, KEY_DOWN, KEY_RETURN or KEY_ESC ends editing; key
// then holds that ending key (it receives every key read). ESC returns the
// edited text too: discarding it is the caller's business.
//
// While editing the field is shown in colour 3 with the cursor in it (scan
// lines 13-15 in insert mode, the start, and 0-15 in overwrite mode, toggled
// by INS); at the end it is shown again in colour 7, all width bytes, the
// cursor hidden. A double-byte
// character is never split: one that cannot fit becomes a blank.
//
// mode: 0 takes every character as typed (every dialog of the menu uses 0);
// 1 and up convert typed characters to full width and accept only
// double-byte ones, -1 and below convert to half width and accept only
// single-byte ones; 1 and -2 or less switch the input method off, -1 and 2
// or more switch it on.
//
// The field must fit in its row: the cursor column C and width must give
// C + width <= 80, and width must be at least 1. A call that breaks this is
// a programming error: the program stops with a message and exit status 5
// (illegal function call) before the field is drawn.
std::string edit_field(MenuState& state, const std::string& text, int width, std::string& key, int mode = 0);

}  // namespace zolt
