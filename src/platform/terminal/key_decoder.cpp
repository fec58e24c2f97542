#include "platform/terminal/key_decoder.h"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/pc98_keys.h"

namespace zolt::terminal {
namespace {

using pc98::byte_key;
using pc98::function_key;
using pc98::special;
using pc98::text_code;
namespace code = pc98::code;
namespace control = pc98::control;

constexpr char ESC = 0x1B;
constexpr std::size_t LONGEST_SEQUENCE = 64;   // longer junk is dropped

// The modifier parameter of xterm and kitty reports: 1 + bits.
std::uint8_t state_of_modifier(int parameter) {
  if (parameter < 1) return 0;
  const int bits = parameter - 1;
  std::uint8_t state = 0;
  if (bits & (1 | 2)) state |= key_state::shift;   // SHIFT, and Alt standing for it
  if (bits & 4) state |= key_state::ctrl;
  if (bits & 64) state |= key_state::caps;
  return state;
}

// SHIFT added to a key: letters become upper case (what SHIFT types), f.n
// becomes SHIFT+f.n, the rest keeps its code.
KeyEvent with_shift(KeyEvent key) {
  if (key.code.size() == 1 && key.code[0] >= 'a' && key.code[0] <= 'z') key.code[0] = static_cast<char>(key.code[0] - 'a' + 'A');
  if (key.code.size() == 2 && key.code[0] == '\0') {
    const auto second = static_cast<std::uint8_t>(key.code[1]);
    if (second > code::f_base && second <= code::f_base + 10)
      key.code[1] = static_cast<char>(second - code::f_base + code::shift_f_base);
  }
  key.state |= key_state::shift;
  return key;
}

// The kitty keyboard protocol's codes of the keypad keys (with the
// disambiguation the keypad reports these instead of text).
std::optional<KeyEvent> kitty_keypad(std::uint32_t cp, std::uint8_t state) {
  if (cp >= 57399 && cp <= 57408) return byte_key(static_cast<std::uint8_t>('0' + (cp - 57399)), state);
  switch (cp) {
    case 57409: return byte_key('.', state);
    case 57410: return byte_key('/', state);
    case 57411: return byte_key('*', state);
    case 57412: return byte_key('-', state);
    case 57413: return byte_key('+', state);
    case 57414: return byte_key(control::ret, state);
    case 57415: return byte_key('=', state);
    case 57416: return byte_key(',', state);
    case 57417: return special(code::left, state);
    case 57418: return special(code::right, state);
    case 57419: return special(code::up, state);
    case 57420: return special(code::down, state);
    case 57421: return special(code::roll_down, state);
    case 57422: return special(code::roll_up, state);
    case 57423: return special(code::home_clr, state);
    case 57424: return special(code::help, state);
    case 57425: return special(code::ins, state);
    case 57426: return special(code::del, state);
    default: return std::nullopt;
  }
}

// A key reported by its Unicode code point with a modifier state
// (CSI k;m u and CSI 27;m;k ~).
std::optional<KeyEvent> key_of_codepoint(std::uint32_t cp, std::uint8_t state) {
  if (cp >= 57344) return kitty_keypad(cp, state);
  return pc98::key_of_codepoint(cp, state);
}

// The keys of "CSI n ~" (and rxvt's "CSI n $", "CSI n ^", "CSI n @").
std::optional<KeyEvent> tilde_key(int n, std::uint8_t state, const DecoderOptions& options) {
  switch (n) {
    case 1:
    case 7: return special(code::home_clr, state);
    case 2: return special(code::ins, state);
    case 3: return special(code::del, state);
    case 4:
    case 8: return special(code::help, state);
    case 5: return special(code::roll_down, state);
    case 6: return special(code::roll_up, state);
    default: break;
  }
  if (n >= 11 && n <= 15) return function_key(n - 10, state);
  if (n >= 17 && n <= 21) return function_key(n - 11, state);
  const auto shifted = static_cast<std::uint8_t>(state | key_state::shift);
  // F11 and F12, or rxvt's and the Linux console's SHIFT+F1 and SHIFT+F2.
  if (n == 23 || n == 24) {
    if (!options.shifted_f1_f2_as_f11_f12) return std::nullopt;   // F11, F12: no PC-98 counterpart
    return function_key(n - 22, shifted);
  }
  // F13-F20: SHIFT+F3 to SHIFT+F10 where a terminal sends them for those.
  if (n == 25 || n == 26) return function_key(n - 22, shifted);
  if (n == 28 || n == 29) return function_key(n - 23, shifted);
  if (n >= 31 && n <= 34) return function_key(n - 24, shifted);
  return std::nullopt;
}

std::optional<KeyEvent> letter_final_key(char final, std::uint8_t state) {
  switch (final) {
    case 'A': return special(code::up, state);
    case 'B': return special(code::down, state);
    case 'C': return special(code::right, state);
    case 'D': return special(code::left, state);
    case 'H': return special(code::home_clr, state);
    case 'F': return special(code::help, state);
    case 'P': return function_key(1, state);
    case 'Q': return function_key(2, state);
    case 'R': return function_key(3, state);
    case 'S': return function_key(4, state);
    default: return std::nullopt;
  }
}

struct Parameters {
  // Each parameter with its ':' sub-parameters; an empty field is -1.
  std::vector<std::vector<int>> fields;
  int get(std::size_t i, std::size_t sub = 0, int fallback = -1) const {
    if (i >= fields.size() || sub >= fields[i].size() || fields[i][sub] < 0) return fallback;
    return fields[i][sub];
  }
};

Parameters parse_parameters(std::string_view text) {
  Parameters p;
  p.fields.emplace_back();
  p.fields.back().push_back(-1);
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      int& v = p.fields.back().back();
      if (v < 0) v = 0;
      if (v < 10000000) v = v * 10 + (c - '0');
    } else if (c == ':') {
      p.fields.back().push_back(-1);
    } else if (c == ';') {
      p.fields.emplace_back();
      p.fields.back().push_back(-1);
    }
  }
  if (p.fields.size() == 1 && p.fields[0].size() == 1 && p.fields[0][0] < 0) p.fields.clear();
  return p;
}

// kitty's report of a key: CSI key[:shifted[:base]] [; modifiers[:event]
// [; text]] u. With the alternate keys the report names the shifted key and
// the key of the same place on a US layout (the base key, given where it
// differs); with the associated text it gives what the key typed. The code
// is what the key typed: the text, else the shifted key when SHIFT was held,
// else the key with its modifiers (CTRL makes control codes). The digit key
// comes from the base key, else the key, so that it is found on any layout.
void kitty_key(const Parameters& p, std::vector<KeyEvent>& out) {
  const int k = p.get(0);
  if (k < 0) return;
  if (p.get(1, 1, 1) == 3) return;   // a key release
  const int modifier = p.get(1, 0, 1);
  const std::uint8_t state = state_of_modifier(modifier);
  const bool shift_held = modifier > 1 && ((modifier - 1) & 1) != 0;
  const int shifted = p.get(0, 1);
  const int base = p.get(0, 2);
  const int place = base >= 0 ? base : k;
  const char digit = place >= '0' && place <= '9' ? static_cast<char>(place) : 0;
  // The digit key is named only where the code is something else.
  const auto add = [&](KeyEvent key) {
    if (key.code.size() != 1 || key.code[0] != digit) key.digit_key = digit;
    out.push_back(std::move(key));
  };

  if (p.fields.size() >= 3 && !(state & key_state::ctrl)) {
    bool any = false;
    for (int cp : p.fields[2]) {
      if (cp < 0) continue;
      any = true;
      if (auto text = text_code(static_cast<std::uint32_t>(cp))) add(KeyEvent{*text, state});
    }
    if (any) return;   // text without a Shift-JIS form is dropped, as typed text is
  }
  const int typed = shift_held && shifted >= 0 && !(state & key_state::ctrl) ? shifted : k;
  if (auto key = key_of_codepoint(static_cast<std::uint32_t>(typed), state)) add(std::move(*key));
}

void csi_key(std::string_view params, char final, const DecoderOptions& options, std::vector<KeyEvent>& out) {
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?'))
    return;   // a report of the terminal, not a key
  const Parameters p = parse_parameters(params);
  std::optional<KeyEvent> key;
  switch (final) {
    case 'u': kitty_key(p, out); return;
    case '~': {
      const int n = p.get(0);
      if (n == 27 && p.fields.size() >= 3) {   // xterm modifyOtherKeys
        key = key_of_codepoint(static_cast<std::uint32_t>(p.get(2, 0, 0)), state_of_modifier(p.get(1, 0, 1)));
      } else {
        key = tilde_key(n, state_of_modifier(p.get(1, 0, 1)), options);
      }
      break;
    }
    case '$': key = tilde_key(p.get(0), key_state::shift, options); break;
    case '^': key = tilde_key(p.get(0), key_state::ctrl, options); break;
    case '@':
      if (p.get(0) >= 0) key = tilde_key(p.get(0), key_state::ctrl | key_state::shift, options);
      break;
    case 'Z':
      key = byte_key(control::tab, static_cast<std::uint8_t>(key_state::shift | state_of_modifier(p.get(1, 0, 1))));
      break;
    case 'a': key = special(code::up, key_state::shift); break;
    case 'b': key = special(code::down, key_state::shift); break;
    case 'c': key = special(code::right, key_state::shift); break;
    case 'd': key = special(code::left, key_state::shift); break;
    default: key = letter_final_key(final, state_of_modifier(p.get(1, 0, 1))); break;
  }
  if (key) out.push_back(*key);
}

std::optional<KeyEvent> ss3_key(int modifier, char final) {
  const std::uint8_t state = state_of_modifier(modifier);
  if (final >= 'p' && final <= 'y') return byte_key(static_cast<std::uint8_t>('0' + (final - 'p')), state);
  switch (final) {
    case 'M': return byte_key(control::ret, state);
    case 'j': return byte_key('*', state);
    case 'k': return byte_key('+', state);
    case 'l': return byte_key(',', state);
    case 'm': return byte_key('-', state);
    case 'n': return byte_key('.', state);
    case 'o': return byte_key('/', state);
    case 'X': return byte_key('=', state);
    case 'a': return special(code::up, key_state::ctrl);
    case 'b': return special(code::down, key_state::ctrl);
    case 'c': return special(code::right, key_state::ctrl);
    case 'd': return special(code::left, key_state::ctrl);
    default: return letter_final_key(final, state);
  }
}

// Length of the UTF-8 character that starts with lead (0 = not a lead).
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// One UTF-8 character at pos, given to out as its Shift-JIS key (if it has
// one). Returns the bytes used; nullopt when it is cut off at the end of the
// buffer and more bytes may come.
std::optional<std::size_t> utf8_key(std::string_view b, std::size_t pos, bool at_timeout, bool pasted,
                                    std::vector<KeyEvent>& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const unsigned char first = byte(pos);
  const std::size_t length = utf8_length(first);
  if (length == 0) return 1;   // not a lead byte: dropped
  for (std::size_t k = 1; k < length; ++k) {
    if (pos + k >= b.size()) {
      if (!at_timeout) return std::nullopt;
      return b.size() - pos;   // cut off for good: dropped
    }
    const unsigned char c = byte(pos + k);
    if ((c & 0xC0) != 0x80) return k;   // broken: drop the bytes before c
    // The second byte limits of E0, ED, F0 and F4 (no overlong forms,
    // surrogates or code points beyond U+10FFFF).
    if (k == 1 && ((first == 0xE0 && c < 0xA0) || (first == 0xED && c > 0x9F) || (first == 0xF0 && c < 0x90) ||
                   (first == 0xF4 && c > 0x8F)))
      return 1;
  }
  std::uint32_t cp = first & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
  for (std::size_t k = 1; k < length; ++k) cp = (cp << 6) | (byte(pos + k) & 0x3F);
  if (auto text = text_code(cp)) out.push_back(KeyEvent{*text, 0, 0, pasted});
  return length;
}

constexpr std::string_view PASTE_START = "\x1b[200~";
constexpr std::string_view PASTE_END = "\x1b[201~";

// The introducers of the string sequences after ESC: OSC, DCS, APC, PM, SOS.
bool string_introducer(char c) { return c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X'; }

}  // namespace

// One key (or one ignored report) at pos in key mode. Returns the bytes
// used; sets wait (and returns 0) when the buffer ends inside it and more
// bytes may come. prefixed: this key follows an ESC that makes it Alt+key
// (it cannot itself be Alt+key again).
std::size_t KeyDecoder::key_at(std::string_view b, std::size_t pos, bool at_timeout, bool prefixed,
                               std::vector<KeyEvent>& out, bool& wait) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const unsigned char first = byte(pos);

  if (first == ESC) {
    if (pos + 1 >= b.size()) {
      if (!at_timeout) {
        wait = true;
        return 0;
      }
      out.push_back(byte_key(control::esc));
      return 1;
    }
    const char second = b[pos + 1];
    if (second == '[' || second == 'O') {
      // CSI or SS3: parameter bytes, intermediate bytes, one final byte.
      std::size_t i = pos + 2;
      if (second == '[' && i < b.size() && b[i] == '[') {   // Linux console F1-F5: CSI [ A-E
        if (i + 1 >= b.size()) {
          if (!at_timeout) {
            wait = true;
            return 0;
          }
          return b.size() - pos;
        }
        const char f = b[i + 1];
        if (f >= 'A' && f <= 'E') {
          if (auto key = function_key(f - 'A' + 1, 0)) out.push_back(*key);
        }
        return i + 2 - pos;
      }
      const std::size_t params_start = i;
      while (i < b.size() && i - pos < LONGEST_SEQUENCE) {
        const unsigned char c = byte(i);
        if (c >= 0x30 && c <= 0x3F) {
          ++i;
          continue;
        }
        if (c == '$' && second == '[') {   // rxvt's shifted keys end in '$'
          csi_key(b.substr(params_start, i - params_start), '$', options_, out);
          return i + 1 - pos;
        }
        if (c >= 0x20 && c <= 0x2F) {
          ++i;
          continue;
        }
        if (c >= 0x40 && c <= 0x7E) {
          const std::string_view params = b.substr(params_start, i - params_start);
          if (second == '[') {
            if (c == '~' && params == "200") {
              mode_ = Mode::paste;   // a bracketed paste begins
            } else {
              csi_key(params, static_cast<char>(c), options_, out);
            }
          } else if (auto key = ss3_key(parse_parameters(params).get(0, 0, 1), static_cast<char>(c))) {
            out.push_back(*key);
          }
          return i + 1 - pos;
        }
        // A byte that cannot be in a sequence: drop what came before it.
        return i - pos;
      }
      if (i - pos >= LONGEST_SEQUENCE) return i - pos;
      if (!at_timeout) {
        wait = true;
        return 0;
      }
      if (i == pos + 2) {   // just "ESC [" or "ESC O": Alt with that character
        out.push_back(with_shift(byte_key(static_cast<std::uint8_t>(second))));
        return 2;
      }
      return b.size() - pos;   // an unfinished report: dropped
    }
    if (string_introducer(second)) {
      if (pos + 2 >= b.size()) {
        // The introducer alone: Alt with that character, once no more comes.
        if (!at_timeout) {
          wait = true;
          return 0;
        }
        out.push_back(with_shift(byte_key(static_cast<std::uint8_t>(second))));
        return 2;
      }
      mode_ = Mode::string;
      string_ends_at_bell_ = second == ']';
      return 2;
    }
    if (prefixed) {   // ESC after ESC: the ESC key, with SHIFT from the first
      out.push_back(byte_key(control::esc));
      return 1;
    }
    // ESC followed by another key in the same read: Alt with that key, which
    // counts as SHIFT.
    std::vector<KeyEvent> inner;
    const std::size_t used = key_at(b, pos + 1, at_timeout, true, inner, wait);
    if (wait) return 0;
    for (auto& key : inner) out.push_back(with_shift(key));
    return 1 + used;
  }

  if (first < 0x20 || first == 0x7F) {
    switch (first) {
      case 0x0D: out.push_back(byte_key(control::ret)); break;
      case 0x0A: out.push_back(byte_key(control::ret, key_state::ctrl)); break;   // Ctrl+J: CTRL+RETURN
      case 0x09: out.push_back(byte_key(control::tab)); break;
      case 0x7F: out.push_back(byte_key(control::bs)); break;
      case 0x08: out.push_back(byte_key(control::bs, key_state::ctrl)); break;   // Ctrl+H: CTRL+BS
      case 0x00: break;                                                  // Ctrl+Space: no key
      default: out.push_back(byte_key(first, key_state::ctrl)); break;
    }
    return 1;
  }
  if (first < 0x80) {
    out.push_back(byte_key(first));
    return 1;
  }
  auto used = utf8_key(b, pos, at_timeout, false, out);
  if (!used) {
    wait = true;
    return 0;
  }
  return *used;
}

// Inside a bracketed paste: text up to the end marker. Control bytes (line
// ends, TAB, ESC that begins no marker) are dropped.
std::size_t KeyDecoder::paste_at(std::string_view b, std::size_t pos, bool at_timeout, std::vector<KeyEvent>& out,
                                 bool& wait) {
  const auto first = static_cast<unsigned char>(b[pos]);
  if (first == ESC) {
    const std::string_view rest = b.substr(pos);
    for (std::string_view marker : {PASTE_END, PASTE_START}) {
      if (rest.substr(0, marker.size()) == marker) {
        if (marker == PASTE_END) mode_ = Mode::keys;
        return marker.size();
      }
      if (rest.size() < marker.size() && marker.substr(0, rest.size()) == rest) {
        if (!at_timeout) {
          wait = true;
          return 0;
        }
        mode_ = Mode::keys;   // the end marker was cut short: the paste is over
        return rest.size();
      }
    }
    return 1;
  }
  if (first < 0x20 || first == 0x7F) return 1;
  if (first < 0x80) {
    out.push_back(KeyEvent{std::string(1, static_cast<char>(first)), 0, 0, true});
    return 1;
  }
  auto used = utf8_key(b, pos, at_timeout, true, out);
  if (!used) {
    wait = true;
    return 0;
  }
  return *used;
}

// Inside a string sequence: everything up to ST (ESC \), or BEL for an OSC,
// is dropped. An ESC that begins anything else ends the sequence and is
// read again as the start of a key.
std::size_t KeyDecoder::string_at(std::string_view b, std::size_t pos, bool at_timeout, bool& wait) {
  for (std::size_t i = pos; i < b.size(); ++i) {
    const char c = b[i];
    if (c == '\x07' && string_ends_at_bell_) {
      mode_ = Mode::keys;
      return i + 1 - pos;
    }
    if (c != ESC) continue;
    if (i + 1 >= b.size()) {
      if (i > pos) return i - pos;   // what came before the ESC; it waits for its next byte
      if (!at_timeout) {
        wait = true;
        return 0;
      }
      mode_ = Mode::keys;   // cut short before its end: dropped with the ESC
      return 1;
    }
    mode_ = Mode::keys;
    return b[i + 1] == '\\' ? i + 2 - pos : i - pos;
  }
  return b.size() - pos;
}

DecodedKeys KeyDecoder::decode(std::string_view bytes, bool at_timeout, std::size_t max_keys) {
  DecodedKeys result;
  std::size_t pos = 0;
  while (pos < bytes.size() && result.keys.size() < max_keys) {
    bool wait = false;
    std::size_t used = 0;
    switch (mode_) {
      case Mode::keys: used = key_at(bytes, pos, at_timeout, false, result.keys, wait); break;
      case Mode::paste: used = paste_at(bytes, pos, at_timeout, result.keys, wait); break;
      case Mode::string: used = string_at(bytes, pos, at_timeout, wait); break;
    }
    if (wait) break;
    pos += used;
  }
  // No more bytes came: a string sequence that is still open is over.
  if (at_timeout && pos == bytes.size() && mode_ == Mode::string) mode_ = Mode::keys;
  result.consumed = pos;
  return result;
}

DecoderOptions decoder_options_for_term(const char* term) {
  DecoderOptions options;
  if (term != nullptr) {
    const std::string_view t(term);
    options.shifted_f1_f2_as_f11_f12 = t.rfind("rxvt", 0) == 0 || t == "linux";
  }
  return options;
}

DecodedKeys decode_keys(std::string_view bytes, bool at_timeout, DecoderOptions options) {
  KeyDecoder decoder(options);
  return decoder.decode(bytes, at_timeout);
}

}  // namespace zolt::terminal
