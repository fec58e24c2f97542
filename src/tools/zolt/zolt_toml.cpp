// The text that toml++ is given (see zolt_toml.h).
#include "tools/zolt/zolt_toml.h"

#include <cstdio>
#include <optional>

namespace zolt {

namespace {

constexpr char32_t SHELTER_BASE = 0xF0000;

std::size_t utf8_length(unsigned char b) {
  return b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
}

// The code point of a valid UTF-8 sequence of n bytes at s, or nullopt.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t n) {
  if (n == 0 || s.size() < n) return std::nullopt;
  char32_t c = n == 1 ? static_cast<unsigned char>(s[0]) : static_cast<unsigned char>(s[0]) & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

void encode_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string shelter(std::string_view text, DocumentProblem& problem) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  int line = 1;
  int column = 1;   // of the character at i, counted in characters
  std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;   // a byte-order mark
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (i > 0 && text[i - 1] == '\n') {
      ++line;
      column = 1;
    }
    const std::size_t n = utf8_length(b);
    const std::optional<char32_t> c = n > 1 ? decode_utf8(text.substr(i), n) : std::nullopt;
    if (!c) {
      out += text[i++];
      ++column;
      continue;
    }
    if (*c >= SHELTER_BASE && *c <= SHELTER_BASE + 0xFFFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%05X", static_cast<unsigned>(*c));
      problem = {line, column, std::string("the document holds ") + hex + ", which has no Shift-JIS form"};
      return "";
    }
    encode_utf8(*c <= 0xFFFF ? SHELTER_BASE + *c : *c, out);
    i += n;
    ++column;
  }
  return out;
}

std::string unshelter(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = utf8_length(static_cast<unsigned char>(text[i]));
    const std::optional<char32_t> c = n == 4 ? decode_utf8(text.substr(i), 4) : std::nullopt;
    if (c && *c >= SHELTER_BASE && *c <= SHELTER_BASE + 0xFFFF) {
      encode_utf8(*c - SHELTER_BASE, out);
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}


}  // namespace zolt
