// The entry of the window module: its one exported symbol.
#include "platform/window_module.h"

#include "platform/window/window_front_end.h"

extern "C" __attribute__((visibility("default"))) zolt::FrontEnd* zolt_make_window_front_end(
    zolt::Clock& clock, const zolt::window::WindowOptions& options, zolt::window::FallbackMaker fallback) {
  return zolt::window::make_window_front_end(clock, options, std::move(fallback)).release();
}

// The factory has the type the programs call it by.
static_assert(std::is_same_v<decltype(&zolt_make_window_front_end), zolt::window::WindowFactory>);
