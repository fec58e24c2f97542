// Terminal key reports to key codes: a pure function over the bytes that the
// terminal sent.
//
// Understood: plain bytes and UTF-8 text (Japanese from an input method
// included; characters without a Shift-JIS form are dropped), the legacy VT
// and xterm sequences (CSI A, CSI 1;m A, CSI n;m ~, SS3 x, the Linux console's
// CSI [ A and rxvt's shifted forms), xterm's modifyOtherKeys (CSI 27;m;k ~)
// and the kitty / tmux form CSI k;m u. Modifier bits: 1 SHIFT, 2 Alt, 4 CTRL,
// 64 CAPS LOCK (kitty).
//
// The PC keys map onto the PC-98 keys of the key table: Page Down is ROLL UP,
// Page Up is ROLL DOWN, Home is HOME CLR, End is HELP, F1-F10 are f.1-f.10
// and SHIFT+F1-F10 the SHIFT+f.n codes. F11, F12 and keys without a PC-98
// counterpart are dropped.
//
// Alternatives for terminals that cannot report SHIFT or CTRL with some keys
// (listed in the README):
//   - Alt counts as SHIFT: Alt+RETURN, Alt+ESC, Alt+BS, Alt+TAB, Alt+digit and
//     Alt+letter arrive as the key with SHIFT (letters upper case). Alt as a
//     legacy terminal sends it is ESC followed by the key in the same read.
//   - Ctrl+J (line feed, 0Ah) is CTRL+RETURN; Ctrl+H (08h, what terminals send
//     for Ctrl+Backspace while Backspace itself sends 7Fh) is CTRL+BS.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace zolt::terminal {

// Milliseconds after which an ESC that no further byte followed is the ESC
// key itself (and any other unfinished sequence is dropped).
inline constexpr int ESC_TIMEOUT_MS = 40;

struct DecodedKeys {
  std::vector<KeyEvent> keys;
  // Bytes used; the rest of the buffer is an unfinished sequence or
  // character that waits for more bytes. With at_timeout set, everything is
  // used.
  std::size_t consumed = 0;
};

// Decodes bytes. A report cut off at the end of the buffer (a lone ESC,
// "ESC [ 1 ;", the first byte of a UTF-8 character) is left unconsumed unless
// at_timeout is set: then a lone ESC is the ESC key and other unfinished bytes
// are dropped.
DecodedKeys decode_keys(std::string_view bytes, bool at_timeout);

}  // namespace zolt::terminal
