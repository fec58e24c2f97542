// SDL keyboard events to PC-98 key codes, with the modifier state that each
// event carries (not the state after the queue was read). The PC keys map as
// in the terminal (pc98_keys.h); Alt counts as SHIFT there too, so Alt+Enter
// is SHIFT+RETURN.
//
// A printable key is announced by its key event and typed by the text event
// that follows it: the character comes from the text (so SHIFT+1 gives what
// the keyboard layout types, "!" on a US or JIS keyboard), the state from the
// key event. The two are paired however they arrive: in one batch of events
// or across waits. A key event that no text follows (text input off, or CTRL
// held) gives the key itself with its state, "1" with SHIFT for SHIFT+1, once
// the next key event comes or PAIR_MS have passed; text that still comes for
// it later is not typed a second time. Text without a key event (an input
// method's Japanese) becomes Shift-JIS key codes; characters without a
// Shift-JIS form are dropped.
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

// How long a printable key waits for its text, and how long text that
// repeats a key delivered without it is taken as that key's late text.
inline constexpr int PAIR_MS = 50;
inline constexpr int LATE_TEXT_MS = 500;

class KeyTranslator {
 public:
  // Takes one event that arrived at now_ms (any steady clock in
  // milliseconds); keys that it completes go to out. Returns the window's
  // own key when the event was F11 or F12.
  WindowKey feed(const SDL_Event& event, std::uint64_t now_ms, std::deque<KeyEvent>& out);
  // A printable key that no text followed within PAIR_MS is delivered as the
  // key itself.
  void deliver_due(std::uint64_t now_ms, std::deque<KeyEvent>& out);
  // Milliseconds until a waiting key is due (-1: none waits).
  int ms_until_due(std::uint64_t now_ms) const;
  // Forgets a waiting key (the keys' owner changed).
  void reset();

 private:
  void complete(std::uint64_t now_ms, std::deque<KeyEvent>& out);

  std::optional<KeyEvent> pending_;   // a printable key waiting for its text
  std::uint64_t pending_at_ = 0;
  bool ctrl_key_done_ = false;        // the last event was a key with CTRL
  std::optional<KeyEvent> bare_;      // the last key delivered without its text
  std::uint64_t bare_at_ = 0;
};

}  // namespace zolt::window
