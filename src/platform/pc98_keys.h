// The PC-98 key codes that every front end delivers, and the PC keys they
// come from: one vocabulary for the terminal's key decoder and the window's
// key events.
//
// The PC keys map onto the PC-98 keys of the key table: Page Down is ROLL UP,
// Page Up is ROLL DOWN, Home is HOME CLR, End is HELP, F1-F10 are f.1-f.10
// and SHIFT+F1-F10 the SHIFT+f.n codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/keys.h"

namespace zolt::pc98 {

// Second bytes of the special keys (after 00h).
namespace code {
inline constexpr std::uint8_t up = 0x48, down = 0x50, left = 0x4B, right = 0x4D;
inline constexpr std::uint8_t ins = 0x52, del = 0x53;
inline constexpr std::uint8_t roll_up = 0x51, roll_down = 0x49;   // Page Down, Page Up
inline constexpr std::uint8_t home_clr = 0x47, help = 0x4F;       // Home, End
}  // namespace code

// 00h and the special key's second byte.
KeyEvent special(std::uint8_t second, std::uint8_t state);
// A one-byte key.
KeyEvent byte_key(std::uint8_t byte, std::uint8_t state = 0);
// f.n (n 1-10), or SHIFT+f.n when state holds SHIFT; nullopt for other n.
std::optional<KeyEvent> function_key(int n, std::uint8_t state);

// A key named by the Unicode character it types unmodified, with the
// modifier state: RETURN, TAB, ESC and BS (8 and 127) by their control codes;
// letters with CTRL become control codes, with SHIFT or CAPS their case turns
// (SHIFT and CAPS together give lower case, as on the PC-98); other
// characters are their Shift-JIS code (nullopt when they have none).
std::optional<KeyEvent> key_of_codepoint(std::uint32_t cp, std::uint8_t state);

// A character typed as text (not a control): its Shift-JIS code, if any.
std::optional<std::string> text_code(std::uint32_t cp);

// The UTF-8 form of a code point.
std::string utf8_of(std::uint32_t cp);

}  // namespace zolt::pc98
