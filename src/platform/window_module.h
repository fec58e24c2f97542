// The window front end is a module of its own (zolt_window.so beside the
// programs, or in ../lib), so that SDL2, FreeType and libpng are loaded only
// when ZOLT_DISPLAY=window asks for the window: every other start of a
// program (the launcher starts the menu at each cycle) links none of them.
// The module has one entry, WINDOW_FACTORY_SYMBOL, of type WindowFactory.
#pragma once

#include <functional>
#include <memory>

#include "platform/frontend.h"
#include "platform/window_options.h"

namespace zolt {

class Clock;

namespace window {

inline constexpr const char* WINDOW_MODULE_NAME = "zolt_window.so";
inline constexpr const char* WINDOW_FACTORY_SYMBOL = "zolt_make_window_front_end";

using FallbackMaker = std::function<std::unique_ptr<FrontEnd>()>;
// Makes the window front end (see window/window_front_end.h); the caller
// owns the result and deletes it.
using WindowFactory = FrontEnd* (*)(Clock& clock, const WindowOptions& options, FallbackMaker fallback);

}  // namespace window
}  // namespace zolt
