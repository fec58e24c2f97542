// Terminal key reports to key codes: a function over the bytes that the
// terminal sent, with the little state that outlasts one read (inside a
// bracketed paste, inside a string sequence).
//
// Understood: plain bytes and UTF-8 text (Japanese from an input method
// included; characters without a Shift-JIS form are dropped), the legacy VT
// and xterm sequences (CSI A, CSI 1;m A, CSI n;m ~, SS3 x, the Linux console's
// CSI [ A and rxvt's shifted forms), xterm's modifyOtherKeys (CSI 27;m;k ~)
// and the kitty / tmux form CSI k;m u, with kitty's alternate keys and
// associated text (CSI k:shifted:base;m;text u). Modifier bits: 1 SHIFT,
// 2 Alt, 4 CTRL, 64 CAPS LOCK (kitty).
//
// The PC keys map onto the PC-98 keys of the key table: Page Down is ROLL UP,
// Page Up is ROLL DOWN, Home is HOME CLR, End is HELP, F1-F10 are f.1-f.10
// and SHIFT+F1-F10 the SHIFT+f.n codes. F11, F12 and keys without a PC-98
// counterpart are dropped. F13-F20 (CSI 25~ to CSI 34~: what rxvt, the Linux
// console and xterm's VT220 keyboard send for SHIFT+F3 to F10) are SHIFT+f.3
// to f.10; where TERM is rxvt's or the Linux console's, CSI 23~ and CSI 24~
// (its SHIFT+F1 and SHIFT+F2, the same bytes as its F11 and F12) are SHIFT+f.1
// and SHIFT+f.2.
//
// A key that the terminal reports by its key (kitty's reports) keeps what it
// typed as its code and names the digit key it was in digit_key, so that
// SHIFT+2 types "@" in a field and still selects page 2 in the menu.
//
// Alternatives for terminals that cannot report SHIFT or CTRL with some keys
// (listed in the README):
//   - Alt counts as SHIFT: Alt+RETURN, Alt+ESC, Alt+BS, Alt+TAB, Alt+digit,
//     Alt+letter and Alt+F1-F10 arrive as the key with SHIFT (letters upper
//     case, f.n as SHIFT+f.n). Alt as a legacy terminal sends it is ESC
//     followed by the key in the same read (ESC ESC [11~ is SHIFT+f.1).
//   - Ctrl+J (line feed, 0Ah) is CTRL+RETURN; Ctrl+H (08h, what terminals send
//     for Ctrl+Backspace while Backspace itself sends 7Fh) is CTRL+BS.
//
// Bracketed paste (CSI 200~ ... CSI 201~): the text between the markers
// arrives as keys marked pasted; line ends and every other control byte in
// it are dropped, so a paste is text only. String sequences (OSC ESC ],
// DCS ESC P, APC ESC _, PM ESC ^, SOS ESC X, up to ST ESC \ or, for OSC, BEL)
// are read whole and dropped, however long: they are terminal replies, not
// keys. The introducer alone at the ESC timeout is Alt with that character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace zolt::terminal {

// Milliseconds after which an ESC that no further byte followed is the ESC
// key itself (and any other unfinished sequence, a string sequence included,
// is dropped).
inline constexpr int ESC_TIMEOUT_MS = 40;
// Milliseconds without a byte after which a paste whose end marker never
// came is over (a terminal may send a long paste in parts, with pauses).
inline constexpr int PASTE_PAUSE_MS = 1000;

struct DecoderOptions {
  // TERM is rxvt's or the Linux console's: CSI 23~ and CSI 24~ are SHIFT+F1
  // and SHIFT+F2.
  bool shifted_f1_f2_as_f11_f12 = false;
};

// The options for the terminal that TERM names (nullptr: unset): rxvt
// (rxvt, rxvt-unicode and their -256color forms) and the Linux console send
// F11's and F12's bytes for SHIFT+F1 and SHIFT+F2.
DecoderOptions decoder_options_for_term(const char* term);

struct DecodedKeys {
  std::vector<KeyEvent> keys;
  // Bytes used; the rest of the buffer is an unfinished sequence or
  // character that waits for more bytes. With at_timeout set, everything is
  // used (unless max_keys stopped the decoding first).
  std::size_t consumed = 0;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(DecoderOptions options = {}) : options_(options) {}

  // Decodes bytes that follow what earlier calls consumed. A report cut off
  // at the end of the buffer (a lone ESC, "ESC [ 1 ;", the first byte of a
  // UTF-8 character) is left unconsumed unless at_timeout is set: then a
  // lone ESC is the ESC key and other unfinished bytes are dropped, an open
  // string sequence included. Stops once there are max_keys keys (a report
  // of several characters may give a few more).
  DecodedKeys decode(std::string_view bytes, bool at_timeout,
                     std::size_t max_keys = std::numeric_limits<std::size_t>::max());

  // Inside a bracketed paste, or inside a string sequence: bytes that are
  // still to come belong to it.
  bool in_paste() const { return mode_ == Mode::paste; }
  bool in_string() const { return mode_ == Mode::string; }
  // Ends a paste whose end marker did not come (after PASTE_PAUSE_MS).
  void end_paste() {
    if (mode_ == Mode::paste) mode_ = Mode::keys;
  }

 private:
  enum class Mode : std::uint8_t { keys, paste, string };
  std::size_t key_at(std::string_view b, std::size_t pos, bool at_timeout, bool prefixed,
                     std::vector<KeyEvent>& out, bool& wait);
  std::size_t paste_at(std::string_view b, std::size_t pos, bool at_timeout, std::vector<KeyEvent>& out,
                       bool& wait);
  std::size_t string_at(std::string_view b, std::size_t pos, bool at_timeout, bool& wait);

  DecoderOptions options_;
  Mode mode_ = Mode::keys;
  bool string_ends_at_bell_ = false;   // an OSC: BEL ends it too
};

// Decodes bytes with a fresh decoder (no paste or string sequence open).
DecodedKeys decode_keys(std::string_view bytes, bool at_timeout, DecoderOptions options = {});

}  // namespace zolt::terminal
