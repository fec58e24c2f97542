// The maker of the terminal's picture (terminal_image.h): the window's
// composition, with the fonts the window uses, sent as sixel or kitty
// graphics by the bands that changed.
#pragma once

#include "platform/terminal/terminal_image.h"

namespace zolt::terminal {

std::unique_ptr<TerminalImage> make_terminal_picture(const ImageGeometry& geometry);

}  // namespace zolt::terminal
