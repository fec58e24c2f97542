// The window front end in the tests: SDL's offscreen video driver and dummy
// audio, so no display is needed; events are pushed into SDL's queue.
#pragma once

#include <SDL.h>
#include <stdlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/window/window_front_end.h"

namespace zolt::window::test {

inline std::unique_ptr<FrontEnd> offscreen_window(Clock& clock, WindowOptions options = {}) {
  ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return make_window_front_end(clock, std::move(options), [&clock] { return std::make_unique<HeadlessFrontEnd>(clock); });
}

inline SDL_Event key_down(SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event text_input(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// Text as an input method sends it: UTF-8 (a u8"" literal).
inline SDL_Event text_input(const char8_t* utf8) { return text_input(reinterpret_cast<const char*>(utf8)); }

}  // namespace zolt::window::test
