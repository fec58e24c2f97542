// The key reports that the terminal front end asks for while the full screen
// is up, and the requests that give the terminal its own settings back.
//
// Asked for at the start of the full screen (each terminal takes what it
// knows and ignores the rest):
//   - xterm's modifyOtherKeys at level 2 (CSI > 4 ; 2 m): SHIFT, CTRL and
//     Alt with every key, ESC, BS, RETURN and the digits included (level 1
//     sends SHIFT+ESC, SHIFT+BS and SHIFT+digit as plain ESC, DEL and the
//     symbol); tmux takes it as its extended keys.
//   - xterm's metaSendsEscape, saved first (CSI ? 1036 s, CSI ? 1036 h):
//     Alt as an ESC prefix, not as 8-bit characters, for the keys that
//     modifyOtherKeys leaves alone.
//   - the kitty keyboard protocol's flags 1 + 4 + 8 + 16 pushed (CSI > 29 u):
//     disambiguated keys, every key as a report (SHIFT+2 too, which
//     otherwise comes as the text "@"), with its alternate keys (the key of
//     the same place on a US layout) and the text it types.
//   - bracketed paste (CSI ? 2004 h): pasted text comes between markers, so
//     that it is never taken for keys.
// Given back at the end, in the reverse order: bracketed paste off, the
// kitty flags popped, metaSendsEscape restored (CSI ? 1036 r),
// modifyOtherKeys reset to the terminal's own setting (CSI > 4 m).
//
// Both are plain constants, so that the signal handlers can write them.
#pragma once

#include <string_view>

namespace zolt::terminal {

std::string_view key_modes_on_sequence();
std::string_view key_modes_off_sequence();

}  // namespace zolt::terminal
