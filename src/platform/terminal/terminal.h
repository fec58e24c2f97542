// The terminal front end: the screen model shown in a terminal, keys from the
// terminal's reports.
#pragma once

#include <memory>

#include "platform/frontend.h"
#include "platform/terminal/terminal_image.h"

namespace zolt {

class Clock;

// terminal_image: the picture for a terminal that can show images (see
// terminal/terminal_image.h); nullptr: cells only.
std::unique_ptr<FrontEnd> make_terminal_front_end(Clock& clock, terminal::TerminalImageMaker terminal_image = nullptr);

}  // namespace zolt
