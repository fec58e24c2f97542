// How a program opens the window front end, chosen by the program itself
// (make_host, make_front_end), because the two ways link differently:
//
//   load_window_module  loads the window module (window_module.h) with the
//                       dynamic loader: for a program linked dynamically.
//   hand_over_window    for a program linked statically, which cannot load a
//                       module: the process becomes the same program linked
//                       dynamically, WINDOW_TWIN_SUFFIX after its own name
//                       beside it (ZOLT_EXE.EXE-window), with the same
//                       arguments, environment, folder and open files, and
//                       that one opens the window. Only a program that has
//                       shown and started nothing yet may call it.
//
// Either returns nullptr, after one line on standard error that says why,
// when the window cannot be had; the caller then uses the terminal.
// Neither is called without a display.
#pragma once

#include <memory>

#include "platform/frontend.h"
#include "platform/window_module.h"

namespace zolt {

namespace window {

inline constexpr const char* WINDOW_TWIN_SUFFIX = "-window";

// fallback makes the front end that the window gives way to when it cannot
// be opened after all (see window_module.h).
using WindowOpener = std::unique_ptr<FrontEnd> (*)(Clock& clock, const FallbackMaker& fallback);

std::unique_ptr<FrontEnd> load_window_module(Clock& clock, const FallbackMaker& fallback);
std::unique_ptr<FrontEnd> hand_over_window(Clock& clock, const FallbackMaker& fallback);

}  // namespace window
}  // namespace zolt
