// Shift-JIS helpers and the conversions between Shift-JIS (CP932) and UTF-8.
#include "platform/sjis.h"

#include <algorithm>
#include <cstdint>

#include "generated/cp932_table.h"

namespace zolt::sjis {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

void append_utf8(std::string& out, std::uint16_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool all_ascii(std::string_view s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Length of the valid UTF-8 sequence at pos, or 0 when the bytes there are
// not valid UTF-8 (overlong forms, surrogates and values above U+10FFFF
// count as invalid).
std::size_t utf8_sequence_length(std::string_view s, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = byte(pos);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (pos + length > s.size()) return 0;
  if (byte(pos + 1) < low || byte(pos + 1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(pos + i) < 0x80 || byte(pos + i) > 0xBF) return 0;
  }
  return length;
}

// The code point of the valid UTF-8 sequence of length bytes at pos.
std::uint32_t code_point(std::string_view s, std::size_t pos, std::size_t length) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(s[pos + i])); };
  switch (length) {
    case 1: return byte(0);
    case 2: return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3: return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default: return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
  }
}

// Appends the CP932 form of one code point, through the table the build took
// from iconv's CP932 (the same result as iconv, with no converter to load).
// false when it has none (nothing outside the BMP has one).
bool append_cp932(std::string& out, std::uint32_t cp) {
  if (cp > 0xFFFF) return false;
  const std::uint16_t* end = cp932::ENCODE_FROM + cp932::ENCODED;
  const std::uint16_t* at = std::lower_bound(cp932::ENCODE_FROM, end, static_cast<std::uint16_t>(cp));
  if (at == end || *at != cp) return false;
  const std::uint16_t bytes = cp932::ENCODE_TO[at - cp932::ENCODE_FROM];
  if (bytes > 0xFF) out += static_cast<char>(bytes >> 8);
  out += static_cast<char>(bytes & 0xFF);
  return true;
}

}  // namespace

bool is_lead(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::size_t char_length(std::string_view s, std::size_t pos) {
  return (is_lead(static_cast<unsigned char>(s[pos])) && pos + 1 < s.size()) ? 2 : 1;
}

bool is_trail_at(std::string_view s, std::size_t pos) {
  std::size_t i = 0;
  while (i < pos) {
    const std::size_t length = char_length(s, i);
    if (length == 2 && i + 1 == pos) return true;
    i += length;
  }
  return false;
}

std::string trim_end(std::string_view s) {
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = char_length(s, pos);
    const bool blank = (length == 1 && s[pos] == ' ') ||
                       (length == 2 && static_cast<unsigned char>(s[pos]) == 0x81 && s[pos + 1] == 0x40);
    pos += length;
    if (!blank) end = pos;
  }
  return std::string(s.substr(0, end));
}

std::string trim(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    if (s[begin] == ' ') {
      begin += 1;
    } else if (begin + 1 < s.size() && static_cast<unsigned char>(s[begin]) == 0x81 && s[begin + 1] == 0x40) {
      begin += 2;
    } else {
      break;
    }
  }
  // Walk forwards so that the end of the last character that is not blank is
  // known exactly (81h 40h could otherwise be the tail of another character).
  std::size_t end = begin;
  for (std::size_t pos = begin; pos < s.size();) {
    const std::size_t length = char_length(s, pos);
    const bool blank = (length == 1 && s[pos] == ' ') ||
                       (length == 2 && static_cast<unsigned char>(s[pos]) == 0x81 && s[pos + 1] == 0x40);
    pos += length;
    if (!blank) end = pos;
  }
  return std::string(s.substr(begin, end - begin));
}

std::string cut(std::string_view s, std::size_t width) {
  std::size_t pos = 0;
  while (pos < s.size()) {
    const std::size_t length = char_length(s, pos);
    if (pos + length > width) break;
    pos += length;
  }
  return std::string(s.substr(0, pos));
}

std::string pad(std::string_view s, std::size_t width) {
  std::string out = cut(s, width);
  out.append(width - out.size(), ' ');
  return out;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  for (std::size_t pos = 0; pos < out.size();) {
    const std::size_t length = char_length(out, pos);
    if (length == 1 && out[pos] >= 'a' && out[pos] <= 'z') out[pos] = static_cast<char>(out[pos] - 'a' + 'A');
    pos += length;
  }
  return out;
}

std::string to_utf8(std::string_view s) {
  if (all_ascii(s)) return std::string(s);
  // Through the table the build took from iconv's CP932 (the same result as
  // iconv, with no converter to load): a byte that is a character by
  // itself, else a pair, else one U+FFFD for the bad byte.
  std::string out;
  out.reserve(s.size() + s.size() / 2);
  for (std::size_t pos = 0; pos < s.size();) {
    const auto first = static_cast<unsigned char>(s[pos]);
    std::uint16_t cp = cp932::SINGLE[first];
    std::size_t length = 1;
    if (cp == cp932::NONE && pos + 1 < s.size() && cp932::ROW_OF[first] >= 0) {
      cp = cp932::PAIRS[cp932::ROW_OF[first]][static_cast<unsigned char>(s[pos + 1])];
      length = 2;
    }
    if (cp == cp932::NONE) {
      out += kReplacement;
      pos += 1;
      continue;
    }
    append_utf8(out, cp);
    pos += length;
  }
  return out;
}

std::optional<std::string> from_utf8(std::string_view s) {
  if (all_ascii(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = utf8_sequence_length(s, pos);
    if (length == 0 || !append_cp932(out, code_point(s, pos, length))) return std::nullopt;
    pos += length;
  }
  return out;
}

// One valid UTF-8 character at a time, so that a character without a
// Shift-JIS form and a broken sequence are both dropped whole.
std::string from_utf8_lossy(std::string_view s) {
  if (all_ascii(s)) return std::string(s);
  std::string out;
  out.reserve(s.size());
  for (std::size_t pos = 0; pos < s.size();) {
    const std::size_t length = utf8_sequence_length(s, pos);
    if (length == 0) {
      pos += 1;
      continue;
    }
    append_cp932(out, code_point(s, pos, length));
    pos += length;
  }
  return out;
}

std::string from_host(std::string_view s) {
  if (auto converted = from_utf8(s)) return *converted;
  return std::string(s);
}

}  // namespace zolt::sjis
