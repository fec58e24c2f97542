// What the programs decide about the window before starting it: whether
// there is a display, and the window's options from the environment.
#pragma once

#include <string>

namespace zolt::window {

struct WindowOptions {
  bool aspect_4_3 = false;     // ZOLT_ASPECT=4:3: 400 lines shown as 480
  bool click = false;          // ZOLT_CLICK=1: the key click sounds
  std::string snapshot_path;   // ZOLT_SNAPSHOT: the picture the window shows, as PNG
  // ZOLT_WINDOW_TRACE: a file that gets a line for each picture asked for,
  // once it is on the display, for benchmarks (window_display.h).
  std::string trace_path;
};

// From ZOLT_ASPECT, ZOLT_CLICK, ZOLT_SNAPSHOT and ZOLT_WINDOW_TRACE.
WindowOptions options_from_environment();

// True when there is a display to open a window on: DISPLAY or
// WAYLAND_DISPLAY set, or SDL_VIDEODRIVER naming a driver that needs none
// (offscreen, dummy).
bool display_available();

}  // namespace zolt::window
