// The one filter for console text: whatever a program prints outside the
// full screen (messages, listings, prompts) passes through here before it
// reaches a terminal, so that a name holding ESC, BEL, CR, LF or another
// control byte is shown, never obeyed.
//
// Control bytes are shown in caret form ("^[" for ESC, "^G" for BEL, "^?"
// for DEL); C1 controls and bytes that form no character become U+FFFD (or
// "?" in Shift-JIS). Double-byte characters pass whole: a second byte is
// never taken for a control or a separator.
#pragma once

#include <string>
#include <string_view>

namespace zolt {

// Shift-JIS text that is quoted inside one line (a file name, a path, a
// value from the environment): every control byte shown, TAB, CR and LF
// included, so a one-line message stays one line.
std::string visible_controls(std::string_view sjis);

// Console text (Shift-JIS) as a terminal gets it: line ends (LF, CR LF)
// and TAB stay, every other control byte is shown; then converted to UTF-8,
// or left in Shift-JIS when as_sjis is set (ZOLT_CONSOLE=sjis, a terminal
// that shows Shift-JIS itself).
std::string terminal_text(std::string_view sjis, bool as_sjis);

// Host text (UTF-8) quoted in a one-line message: control bytes shown, C1
// controls and bytes that are not UTF-8 as U+FFFD.
std::string visible_utf8(std::string_view utf8);

// True when ZOLT_CONSOLE asks for Shift-JIS on the terminal.
bool console_wants_sjis();

}  // namespace zolt
