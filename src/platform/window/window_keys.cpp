#include "platform/window/window_keys.h"

#include <string_view>
#include <vector>

#include "platform/pc98_keys.h"
#include "platform/sjis.h"

namespace zolt::window {
namespace {

using pc98::code::del;
using pc98::code::down;
using pc98::code::help;
using pc98::code::home_clr;
using pc98::code::ins;
using pc98::code::left;
using pc98::code::right;
using pc98::code::roll_down;
using pc98::code::roll_up;
using pc98::code::up;

// The key of a non-printable PC key, if it has a PC-98 counterpart.
std::optional<KeyEvent> special_key(SDL_Keycode sym, std::uint8_t state) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2:
    case SDLK_KP_ENTER: return pc98::key_of_codepoint(13, state);
    case SDLK_ESCAPE: return pc98::key_of_codepoint(27, state);
    case SDLK_TAB: return pc98::key_of_codepoint(9, state);
    case SDLK_BACKSPACE: return pc98::key_of_codepoint(8, state);
    case SDLK_INSERT: return pc98::special(ins, state);
    case SDLK_DELETE: return pc98::special(del, state);
    case SDLK_PAGEDOWN: return pc98::special(roll_up, state);
    case SDLK_PAGEUP: return pc98::special(roll_down, state);
    case SDLK_HOME: return pc98::special(home_clr, state);
    case SDLK_END: return pc98::special(help, state);
    case SDLK_UP: return pc98::special(up, state);
    case SDLK_DOWN: return pc98::special(down, state);
    case SDLK_LEFT: return pc98::special(left, state);
    case SDLK_RIGHT: return pc98::special(right, state);
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return pc98::function_key(static_cast<int>(sym - SDLK_F1) + 1, state);
  return std::nullopt;
}

}  // namespace

std::uint8_t state_of_sdl_mod(std::uint16_t mod) {
  std::uint8_t state = 0;
  if (mod & (KMOD_SHIFT | KMOD_ALT)) state |= key_state::shift;
  if (mod & KMOD_CTRL) state |= key_state::ctrl;
  if (mod & KMOD_CAPS) state |= key_state::caps;
  return state;
}

WindowKey KeyTranslator::feed(const SDL_Event& event, std::uint64_t now_ms, std::deque<KeyEvent>& out) {
  const bool after_ctrl_key = ctrl_key_done_;
  ctrl_key_done_ = false;
  if (event.type == SDL_KEYDOWN) {
    complete(now_ms, out);
    bare_.reset();
    const SDL_Keycode sym = event.key.keysym.sym;
    const std::uint8_t state = state_of_sdl_mod(event.key.keysym.mod);
    if (sym == SDLK_F11) return WindowKey::full_screen;
    if (sym == SDLK_F12) return WindowKey::snapshot;
    if (auto key = special_key(sym, state)) {
      out.push_back(*key);
    } else if (sym >= 0x20 && sym < 0x7F) {
      pending_ = pc98::key_of_codepoint(static_cast<std::uint32_t>(sym), state);
      pending_at_ = now_ms;
      // CTRL with a character types no text: the key is complete.
      if (pending_ && (state & key_state::ctrl)) {
        out.push_back(*pending_);
        pending_.reset();
        ctrl_key_done_ = true;
      }
    }
    return WindowKey::none;
  }
  // Text that a key with CTRL still typed belongs to that key.
  if (event.type == SDL_TEXTINPUT && !after_ctrl_key) {
    std::uint8_t state = state_of_sdl_mod(static_cast<std::uint16_t>(SDL_GetModState()));
    std::vector<KeyEvent> typed;
    for (const char32_t cp : pc98::code_points_of(event.text.text))
      if (auto code = pc98::text_code(cp)) typed.push_back(KeyEvent{*code, state});
    if (pending_) {
      for (KeyEvent& k : typed) k.state = pending_->state;
      pending_.reset();
    } else if (bare_ && now_ms - bare_at_ <= static_cast<std::uint64_t>(LATE_TEXT_MS) && typed.size() == 1 &&
               sjis::upper_ascii(typed[0].code) == sjis::upper_ascii(bare_->code)) {
      // The late text of a key that was delivered without it.
      typed.clear();
    }
    bare_.reset();
    out.insert(out.end(), typed.begin(), typed.end());
  }
  return WindowKey::none;
}

void KeyTranslator::complete(std::uint64_t now_ms, std::deque<KeyEvent>& out) {
  if (!pending_) return;
  out.push_back(*pending_);
  bare_ = pending_;
  bare_at_ = now_ms;
  pending_.reset();
}

void KeyTranslator::deliver_due(std::uint64_t now_ms, std::deque<KeyEvent>& out) {
  if (pending_ && now_ms >= pending_at_ + PAIR_MS) complete(now_ms, out);
}

int KeyTranslator::ms_until_due(std::uint64_t now_ms) const {
  if (!pending_) return -1;
  return now_ms >= pending_at_ + PAIR_MS ? 0 : static_cast<int>(pending_at_ + PAIR_MS - now_ms);
}

void KeyTranslator::reset() {
  pending_.reset();
  bare_.reset();
  ctrl_key_done_ = false;
}

}  // namespace zolt::window
