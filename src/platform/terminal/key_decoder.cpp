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
constexpr std::size_t LONGEST_SEQUENCE = 40;   // longer junk is dropped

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

// SHIFT added to a key: letters become upper case (what SHIFT types), the
// rest keeps its code.
KeyEvent with_shift(KeyEvent key) {
  if (key.code.size() == 1 && key.code[0] >= 'a' && key.code[0] <= 'z') key.code[0] = static_cast<char>(key.code[0] - 'a' + 'A');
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
std::optional<KeyEvent> tilde_key(int n, std::uint8_t state) {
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
  return std::nullopt;   // F11, F12 and beyond: no PC-98 counterpart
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

std::optional<KeyEvent> csi_key(std::string_view params, char final) {
  if (!params.empty() && (params[0] == '<' || params[0] == '=' || params[0] == '>' || params[0] == '?'))
    return std::nullopt;   // a report of the terminal, not a key
  const Parameters p = parse_parameters(params);
  switch (final) {
    case 'u': {
      const int k = p.get(0);
      if (k < 0) return std::nullopt;
      if (p.get(1, 1, 1) == 3) return std::nullopt;   // a key release
      return key_of_codepoint(static_cast<std::uint32_t>(k), state_of_modifier(p.get(1, 0, 1)));
    }
    case '~': {
      const int n = p.get(0);
      if (n == 27 && p.fields.size() >= 3)   // xterm modifyOtherKeys
        return key_of_codepoint(static_cast<std::uint32_t>(p.get(2, 0, 0)), state_of_modifier(p.get(1, 0, 1)));
      return tilde_key(n, state_of_modifier(p.get(1, 0, 1)));
    }
    case '$': return tilde_key(p.get(0), key_state::shift);
    case '^': return tilde_key(p.get(0), key_state::ctrl);
    case '@':
      if (p.get(0) < 0) return std::nullopt;
      return tilde_key(p.get(0), key_state::ctrl | key_state::shift);
    case 'Z': return byte_key(control::tab, static_cast<std::uint8_t>(key_state::shift | state_of_modifier(p.get(1, 0, 1))));
    case 'a': return special(code::up, key_state::shift);
    case 'b': return special(code::down, key_state::shift);
    case 'c': return special(code::right, key_state::shift);
    case 'd': return special(code::left, key_state::shift);
    default: return letter_final_key(final, state_of_modifier(p.get(1, 0, 1)));
  }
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

// Decodes one key (or one ignored report) at pos. Returns the bytes used, or
// nullopt when the buffer ends inside it and more bytes may come.
std::optional<std::size_t> decode_one(std::string_view b, std::size_t pos, bool at_timeout,
                                      std::vector<KeyEvent>& out) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(b[i]); };
  const unsigned char first = byte(pos);

  if (first == ESC) {
    if (pos + 1 >= b.size()) {
      if (!at_timeout) return std::nullopt;
      out.push_back(byte_key(control::esc));
      return 1;
    }
    const char second = b[pos + 1];
    if (second == '[' || second == 'O') {
      // CSI or SS3: parameter bytes, intermediate bytes, one final byte.
      std::size_t i = pos + 2;
      if (second == '[' && i < b.size() && b[i] == '[') {   // Linux console F1-F5: CSI [ A-E
        if (i + 1 >= b.size()) {
          if (!at_timeout) return std::nullopt;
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
          if (auto key = csi_key(b.substr(params_start, i - params_start), '$')) out.push_back(*key);
          return i + 1 - pos;
        }
        if (c >= 0x20 && c <= 0x2F) {
          ++i;
          continue;
        }
        if (c >= 0x40 && c <= 0x7E) {
          const std::string_view params = b.substr(params_start, i - params_start);
          std::optional<KeyEvent> key;
          if (second == '[') {
            key = csi_key(params, static_cast<char>(c));
          } else {
            key = ss3_key(parse_parameters(params).get(0, 0, 1), static_cast<char>(c));
          }
          if (key) out.push_back(*key);
          return i + 1 - pos;
        }
        // A byte that cannot be in a sequence: drop what came before it.
        return i - pos;
      }
      if (i - pos >= LONGEST_SEQUENCE) return i - pos;
      if (!at_timeout) return std::nullopt;
      if (i == pos + 2) {   // just "ESC [" or "ESC O": Alt with that character
        out.push_back(with_shift(byte_key(static_cast<std::uint8_t>(second))));
        return 2;
      }
      return b.size() - pos;   // an unfinished report: dropped
    }
    // ESC followed by another key in the same read: Alt with that key, which
    // counts as SHIFT.
    std::vector<KeyEvent> inner;
    auto used = decode_one(b, pos + 1, at_timeout, inner);
    if (!used) return std::nullopt;
    for (auto& key : inner) out.push_back(with_shift(key));
    return 1 + *used;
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

  // UTF-8 text.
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
  if (auto text = text_code(cp)) out.push_back(KeyEvent{*text, 0});
  return length;
}

}  // namespace

DecodedKeys decode_keys(std::string_view bytes, bool at_timeout) {
  DecodedKeys result;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    auto used = decode_one(bytes, pos, at_timeout, result.keys);
    if (!used) break;
    pos += *used;
  }
  result.consumed = pos;
  return result;
}

}  // namespace zolt::terminal
