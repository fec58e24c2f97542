// Key scripts: the keys of the headless front end of a real program
// (ZOLT_DISPLAY=none), read from the file that ZOLT_KEYS names. The file is
// UTF-8, one step per line:
//
//   RETURN ESC TAB BS SPACE          control keys and the blank
//   INS DEL ROLL_UP ROLL_DOWN HOME_CLR HELP UP DOWN LEFT RIGHT
//   F1 ... F10, SHIFT_F1 ... SHIFT_F10   (SHIFT_Fn also holds SHIFT, as the
//                                         keyboard does)
//   a single character               that key ("a", "7", "ア", "☆")
//   CODE:00 3B                       a key code given as hexadecimal bytes
//   TEXT:...                         each character one key (Shift-JIS codes;
//                                    a double-byte character is one key)
//   WAIT:ms                          lets ms milliseconds pass before the next key
//   LINE:...                         a line typed at a console prompt
//   # ...                            a comment; blank lines are skipped
//
// Keys, CODE: and TEXT: may be preceded by S- (SHIFT held), C- (CTRL) and
// K- (CAPS locked), in any order and combination: "S-F1", "C-S-TEXT:ab".
// Names and prefixes are upper case. Text after "TEXT:" and "LINE:" is taken
// as it stands, blanks included (only the line end is removed).
//
// When the script is exhausted and the program waits for a key, the none
// front end ends the program: "no more keys in ZOLT_KEYS" on standard error,
// exit status 3.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace zolt {

class HeadlessFrontEnd;

struct KeyScriptStep {
  enum class Kind { key, wait, line };
  Kind kind = Kind::key;
  KeyEvent key;                // kind key
  std::int64_t wait_ms = 0;    // kind wait
  std::string line;            // kind line (Shift-JIS)
};

// Parses a whole script. A bad line refuses the whole script: nullopt, and
// error names the line ("line 3: unknown key \"FOO\"").
std::optional<std::vector<KeyScriptStep>> parse_key_script(std::string_view utf8_text, std::string& error);

// Puts the steps into the front end's script in order.
void load_key_script(HeadlessFrontEnd& front, const std::vector<KeyScriptStep>& steps);

}  // namespace zolt
