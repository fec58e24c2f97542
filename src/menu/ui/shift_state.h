// The keyboard shift state that went with the last key taken: on the PC-98
// the byte at 0000:0538 of the BIOS work area, on the host the state the key
// queue delivered with the key (Host::shift_state).
#pragma once

#include <cstdint>

#include "menu/model/menu_state.h"
#include "platform/keys.h"

namespace zolt {

// From a shift-state byte kept at the poll that produced a key.
inline int shift_held(std::uint8_t byte) { return (byte & key_state::shift) ? 1 : 0; }
inline bool caps_locked(std::uint8_t byte) { return (byte & key_state::caps) != 0; }
inline bool ctrl_held(std::uint8_t byte) { return (byte & key_state::ctrl) != 0; }

// From the state of the last key taken: 1 when SHIFT is held, else 0.
inline int shift_held(const MenuState& state) { return (state.host.shift_state() & key_state::shift) ? 1 : 0; }
inline bool caps_locked(const MenuState& state) { return (state.host.shift_state() & key_state::caps) != 0; }
inline bool ctrl_held(const MenuState& state) { return (state.host.shift_state() & key_state::ctrl) != 0; }

}  // namespace zolt
