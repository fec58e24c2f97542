// Key codes and reading keys.
#pragma once

#include <string>

#include "platform/pc98_keys.h"

namespace zolt {

struct MenuState;

// The key table: byte strings against which every key is compared (the
// codes are the host layer's, shared by every front end and key scripts).
inline const std::string KEY_ESC(1, static_cast<char>(pc98::control::esc));
inline const std::string KEY_RETURN(1, static_cast<char>(pc98::control::ret));
inline const std::string KEY_TAB(1, static_cast<char>(pc98::control::tab));
inline const std::string KEY_BS(1, static_cast<char>(pc98::control::bs));
inline const std::string KEY_INS = pc98::special_code(pc98::code::ins);
inline const std::string KEY_DEL = pc98::special_code(pc98::code::del);
inline const std::string KEY_ROLL_UP = pc98::special_code(pc98::code::roll_up);
inline const std::string KEY_ROLL_DOWN = pc98::special_code(pc98::code::roll_down);
inline const std::string KEY_HOME_CLR = pc98::special_code(pc98::code::home_clr);
inline const std::string KEY_HELP = pc98::special_code(pc98::code::help);
inline const std::string KEY_UP = pc98::special_code(pc98::code::up);
inline const std::string KEY_DOWN = pc98::special_code(pc98::code::down);
inline const std::string KEY_LEFT = pc98::special_code(pc98::code::left);
inline const std::string KEY_RIGHT = pc98::special_code(pc98::code::right);
// f.1 - f.10 and SHIFT + f.1 - f.10.
inline std::string KEY_F(int n) { return pc98::f_code(n); }
inline std::string KEY_SHIFT_F(int n) { return pc98::shift_f_code(n); }
inline const std::string KEY_F1 = pc98::f_code(1);
inline const std::string KEY_F10 = pc98::f_code(10);
inline const std::string KEY_SHIFT_F1 = pc98::shift_f_code(1);
inline const std::string KEY_SHIFT_F10 = pc98::shift_f_code(10);

// Returns at once: "" when no key is waiting, else the next key's code.
std::string read_key(MenuState& state);
// Calls read_key until it returns a key (waiting in the front end between
// polls, never spinning).
std::string wait_key(MenuState& state);
// Discards typed-ahead keys.
void flush_keys(MenuState& state);

}  // namespace zolt
