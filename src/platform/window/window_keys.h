// SDL keyboard events to PC-98 key codes, with the modifier state that each
// event carries (not the state after the queue was read). The PC keys map as
// in the terminal (pc98_keys.h); Alt counts as SHIFT there too, so Alt+Enter
// is SHIFT+RETURN.
//
// A printable key is announced by its key event and typed by the text event
// that follows it: the character comes from the text (so SHIFT+1 gives what
// the keyboard layout types, "!" on a US or JIS keyboard), the state from the
// key event. A key event that no text follows (text input off, or CTRL held)
// gives the key itself with its state, "1" with SHIFT for SHIFT+1. Text
// without a key event (an input method's Japanese) becomes Shift-JIS key
// codes; characters without a Shift-JIS form are dropped.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <optional>

#include "platform/keys.h"

namespace zolt::window {

// SHIFT (or Alt), CTRL and CAPS LOCK of an SDL modifier state.
std::uint8_t state_of_sdl_mod(std::uint16_t mod);

// What the window does with a key of its own.
enum class WindowKey { none, full_screen, snapshot };   // F11, F12

class KeyTranslator {
 public:
  // Takes one event; keys that it completes go to out. Returns the
  // window's own key when the event was F11 or F12.
  WindowKey feed(const SDL_Event& event, std::deque<KeyEvent>& out);
  // Called when the queue has been read empty: a printable key that no text
  // followed is delivered as the key itself.
  void end_of_events(std::deque<KeyEvent>& out);

 private:
  std::optional<KeyEvent> pending_;   // a printable key waiting for its text
  bool ctrl_key_done_ = false;        // the last event was a key with CTRL
};

}  // namespace zolt::window
