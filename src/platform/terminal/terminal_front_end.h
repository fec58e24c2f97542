// The terminal front end on any pair of file descriptors (the program uses
// standard input and output; tests use a pseudo-terminal).
#pragma once

#include <memory>

#include "platform/frontend.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_output.h"

namespace zolt {

class Clock;

namespace terminal {

struct TerminalOptions {
  ColourDepth depth = ColourDepth::indexed256;   // from COLORTERM
  bool click = false;                            // ZOLT_CLICK=1: the key click rings the bell
  bool console_sjis = false;                     // ZOLT_CONSOLE=sjis: console text stays Shift-JIS
  DecoderOptions keys{};                         // from TERM (rxvt's and the Linux console's function keys)
};

// The options from the environment (COLORTERM, ZOLT_CLICK, ZOLT_CONSOLE,
// TERM).
TerminalOptions options_from_environment();

std::unique_ptr<FrontEnd> make_terminal_front_end_on(Clock& clock, int in_fd, int out_fd, TerminalOptions options);

}  // namespace terminal
}  // namespace zolt
