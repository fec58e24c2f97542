// Keys as the programs see them: a key code (one byte for characters and
// control keys, two for a double-byte character, 00h and a code for special
// keys) with the keyboard shift state that went with it.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

// Bits of the keyboard shift-state byte.
namespace key_state {
inline constexpr std::uint8_t shift = 0x01;
inline constexpr std::uint8_t caps = 0x02;
inline constexpr std::uint8_t ctrl = 0x10;
}  // namespace key_state

struct KeyEvent {
  std::string code;           // Shift-JIS key code
  std::uint8_t state = 0;     // key_state bits
  // The main keyboard's digit key ('0'-'9') that was pressed, where the front
  // end knows the key and not only what it typed: SHIFT+2 types "@" (the
  // code) on a US layout and is still digit key '2'. 0 = not known.
  char digit_key = 0;
  // Text of a bracketed paste, not a key press: typed only into a field.
  bool pasted = false;
};

}  // namespace zolt
