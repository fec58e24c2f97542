// The window front end (ZOLT_DISPLAY=window): the screen model as the
// PC-98's 640 x 400 picture in an SDL window, keys from the window's key
// events, tones through SDL audio. The programs load it as a module of its
// own (window_module.h) only when ZOLT_DISPLAY=window asks for it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/frontend.h"
#include "platform/window_options.h"

namespace zolt {

class Clock;

namespace window {

// The window opens at the first picture shown (a program that only writes
// console text opens none). When it cannot be opened, one line on standard
// error says why and the front end that fallback makes takes over.
std::unique_ptr<FrontEnd> make_window_front_end(Clock& clock, WindowOptions options,
                                                std::function<std::unique_ptr<FrontEnd>()> fallback);

}  // namespace window
}  // namespace zolt
