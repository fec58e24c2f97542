#include "platform/pc98_keys.h"

#include "platform/sjis.h"

namespace zolt::pc98 {

std::string special_code(std::uint8_t second) { return std::string{'\0', static_cast<char>(second)}; }

std::string f_code(int n) { return special_code(static_cast<std::uint8_t>(code::f_base + n)); }

std::string shift_f_code(int n) { return special_code(static_cast<std::uint8_t>(code::shift_f_base + n)); }

std::string NamedKey::code() const {
  return first != 0 ? std::string(1, static_cast<char>(first)) : special_code(second);
}

KeyEvent special(std::uint8_t second, std::uint8_t state) { return KeyEvent{special_code(second), state}; }

KeyEvent byte_key(std::uint8_t byte, std::uint8_t state) {
  return KeyEvent{std::string(1, static_cast<char>(byte)), state};
}

std::optional<KeyEvent> function_key(int n, std::uint8_t state) {
  if (n < 1 || n > 10) return std::nullopt;
  return KeyEvent{(state & key_state::shift) ? shift_f_code(n) : f_code(n), state};
}

std::string utf8_of(std::uint32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

std::u32string code_points_of(std::string_view s) {
  std::u32string out;
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) break;
    char32_t cp = n == 1 ? c : c & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out += cp;
    i += n;
  }
  return out;
}

std::optional<std::string> text_code(std::uint32_t cp) {
  if (cp >= 0x20 && cp < 0x7F) return std::string(1, static_cast<char>(cp));
  if (cp < 0xA0 || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) return std::nullopt;
  auto sjis = sjis::from_utf8(utf8_of(cp));
  if (!sjis || sjis->empty()) return std::nullopt;
  return sjis;
}

std::optional<KeyEvent> key_of_codepoint(std::uint32_t cp, std::uint8_t state) {
  switch (cp) {
    case 13: return byte_key(control::ret, state);
    case 9: return byte_key(control::tab, state);
    case 27: return byte_key(control::esc, state);
    case 8:
    case 127: return byte_key(control::bs, state);
    default: break;
  }
  const bool letter = (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z');
  if (letter) {
    if (state & key_state::ctrl) return byte_key(static_cast<std::uint8_t>(cp & 0x1F), state);
    char c = static_cast<char>(cp);
    if (state & (key_state::shift | key_state::caps)) {
      const bool upper = ((state & key_state::shift) != 0) != ((state & key_state::caps) != 0);
      c = upper ? static_cast<char>(c & ~0x20) : static_cast<char>(c | 0x20);
    }
    return byte_key(static_cast<std::uint8_t>(c), state);
  }
  if (cp > 0 && cp < 0x20) return byte_key(static_cast<std::uint8_t>(cp), state);
  auto text = text_code(cp);
  if (!text) return std::nullopt;
  return KeyEvent{*text, state};
}

}  // namespace zolt::pc98
