#include "platform/terminal/key_modes.h"

namespace zolt::terminal {

std::string_view key_modes_on_sequence() { return "\x1b[>4;2m\x1b[?1036s\x1b[?1036h\x1b[>29u\x1b[?2004h"; }

std::string_view key_modes_off_sequence() { return "\x1b[?2004l\x1b[<u\x1b[?1036r\x1b[>4m"; }

}  // namespace zolt::terminal
