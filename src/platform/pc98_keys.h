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
#include <string_view>

#include "platform/keys.h"

namespace zolt::pc98 {

// Second bytes of the special keys (after 00h).
namespace code {
inline constexpr std::uint8_t up = 0x48, down = 0x50, left = 0x4B, right = 0x4D;
inline constexpr std::uint8_t ins = 0x52, del = 0x53;
inline constexpr std::uint8_t roll_up = 0x51, roll_down = 0x49;   // Page Down, Page Up
inline constexpr std::uint8_t home_clr = 0x47, help = 0x4F;       // Home, End
// f.n is f_base + n, SHIFT+f.n is shift_f_base + n (n 1-10).
inline constexpr std::uint8_t f_base = 0x3A, shift_f_base = 0x53;
}  // namespace code

// The one-byte control keys.
namespace control {
inline constexpr std::uint8_t bs = 0x08, tab = 0x09, ret = 0x0D, esc = 0x1B, space = 0x20;
}  // namespace control

// The key code of a special key: 00h and its second byte.
std::string special_code(std::uint8_t second);
// The key code of f.n and SHIFT+f.n (n 1-10; other n give what the sum gives).
std::string f_code(int n);
std::string shift_f_code(int n);

// The named keys, in the order of the menu's key table. The names are the
// ones key scripts use; function keys are not listed (see function_key).
struct NamedKey {
  const char* name;
  std::uint8_t first;    // the one byte, or 00h for a special key
  std::uint8_t second;   // the special key's second byte (first == 00h)
  std::string code() const;
};
inline constexpr NamedKey NAMED_KEYS[] = {
    {"RETURN", control::ret, 0},    {"ESC", control::esc, 0},        {"TAB", control::tab, 0},
    {"BS", control::bs, 0},         {"SPACE", control::space, 0},    {"INS", 0, code::ins},
    {"DEL", 0, code::del},          {"ROLL_UP", 0, code::roll_up},   {"ROLL_DOWN", 0, code::roll_down},
    {"HOME_CLR", 0, code::home_clr}, {"HELP", 0, code::help},        {"UP", 0, code::up},
    {"DOWN", 0, code::down},        {"LEFT", 0, code::left},         {"RIGHT", 0, code::right},
};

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
// The code points of UTF-8 text (such as an SDL text event's), up to the
// first sequence that is broken or cut short.
std::u32string code_points_of(std::string_view utf8);

}  // namespace zolt::pc98
