// Key codes and reading keys.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// The key table: byte strings against which every key is compared.
inline const std::string KEY_ESC = "\x1b";
inline const std::string KEY_RETURN = "\x0d";
inline const std::string KEY_TAB = "\x09";
inline const std::string KEY_BS = "\x08";
inline const std::string KEY_INS = std::string("\0\x52", 2);
inline const std::string KEY_DEL = std::string("\0\x53", 2);
inline const std::string KEY_ROLL_UP = std::string("\0\x51", 2);
inline const std::string KEY_ROLL_DOWN = std::string("\0\x49", 2);
inline const std::string KEY_HOME_CLR = std::string("\0\x47", 2);
inline const std::string KEY_HELP = std::string("\0\x4f", 2);
inline const std::string KEY_UP = std::string("\0\x48", 2);
inline const std::string KEY_DOWN = std::string("\0\x50", 2);
inline const std::string KEY_LEFT = std::string("\0\x4b", 2);
inline const std::string KEY_RIGHT = std::string("\0\x4d", 2);
// f.1 - f.10: 00h, 3Ah + n; SHIFT + f.1 - f.10: 00h, 53h + n.
std::string KEY_F(int n);
std::string KEY_SHIFT_F(int n);
inline const std::string KEY_F1 = std::string("\0\x3b", 2);
inline const std::string KEY_F10 = std::string("\0\x44", 2);
inline const std::string KEY_SHIFT_F1 = std::string("\0\x54", 2);
inline const std::string KEY_SHIFT_F10 = std::string("\0\x5d", 2);

// Returns at once: "" when no key is waiting, else the next key's code.
std::string read_key(MenuState& state);
// Calls read_key until it returns a key (waiting in the front end between
// polls, never spinning).
std::string wait_key(MenuState& state);
// Discards typed-ahead keys.
void flush_keys(MenuState& state);

}  // namespace zolt
