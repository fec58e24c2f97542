// The terminal front end: the screen model shown in a terminal, keys from the
// terminal's reports.
#pragma once

#include <memory>

#include "platform/frontend.h"

namespace zolt {

class Clock;

std::unique_ptr<FrontEnd> make_terminal_front_end(Clock& clock);

}  // namespace zolt
