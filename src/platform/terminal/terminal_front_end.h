// The terminal front end on any pair of file descriptors (the program uses
// standard input and output; tests use a pseudo-terminal).
#pragma once

#include <memory>

#include "platform/frontend.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_image.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_query.h"

namespace zolt {

class Clock;

namespace terminal {

struct TerminalOptions {
  ColourDepth depth = ColourDepth::indexed256;   // from COLORTERM
  bool click = false;                            // ZOLT_CLICK=1: the key click rings the bell
  bool console_sjis = false;                     // ZOLT_CONSOLE=sjis: console text stays Shift-JIS
  bool in_tmux = false;                          // TMUX: the notice for a terminal one row short names tmux's status line
  GraphicsChoice graphics = GraphicsChoice::automatic;   // ZOLT_TERMINAL_GRAPHICS
  TerminalImageMaker image_maker = nullptr;      // the picture where the terminal shows images; nullptr: cells only
  DecoderOptions keys{};                         // from TERM (rxvt's and the Linux console's function keys)
};

// The options from the environment (COLORTERM, ZOLT_CLICK, ZOLT_CONSOLE, TMUX,
// ZOLT_TERMINAL_GRAPHICS: a value not known is named on standard error and
// auto is used; TERM for the keys).
TerminalOptions options_from_environment();

std::unique_ptr<FrontEnd> make_terminal_front_end_on(Clock& clock, int in_fd, int out_fd, TerminalOptions options);

}  // namespace terminal
}  // namespace zolt
