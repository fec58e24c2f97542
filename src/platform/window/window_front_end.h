// The window front end (ZOLT_DISPLAY=window): the screen model as the
// PC-98's 640 x 400 picture in an SDL window, keys from the window's key
// events, tones through SDL audio.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/frontend.h"

namespace zolt {

class Clock;

namespace window {

struct WindowOptions {
  bool aspect_4_3 = false;     // ZOLT_ASPECT=4:3: 400 lines shown as 480
  bool click = false;          // ZOLT_CLICK=1: the key click sounds
  std::string snapshot_path;   // ZOLT_SNAPSHOT: the picture the program waits on, as PNG
  bool terminal_console = false;   // console text to the starting terminal (else into the window)
};

// From ZOLT_ASPECT, ZOLT_CLICK and ZOLT_SNAPSHOT; the terminal console when
// standard input and output are a terminal.
WindowOptions options_from_environment();

// True when there is a display to open a window on: DISPLAY or
// WAYLAND_DISPLAY set, or SDL_VIDEODRIVER naming a driver that needs none
// (offscreen, dummy).
bool display_available();

// The window opens at the first picture shown (a program that only writes
// console text opens none). When it cannot be opened, one line on standard
// error says why and the front end that fallback makes takes over.
std::unique_ptr<FrontEnd> make_window_front_end(Clock& clock, WindowOptions options,
                                                std::function<std::unique_ptr<FrontEnd>()> fallback);

}  // namespace window
}  // namespace zolt
