#include "platform/console_text.h"

#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"

namespace zolt {

namespace {

void caret(std::string& out, unsigned char c) {
  out += '^';
  out += c == 0x7F ? '?' : static_cast<char>(c + 0x40);
}

// Bytes of Shift-JIS that form no character on their own.
bool no_character(unsigned char c) { return c == 0x80 || c == 0xA0 || c >= 0xFD; }

// The filter on Shift-JIS; keep_lines leaves LF, CR LF and TAB as they are.
std::string filter_sjis(std::string_view s, bool keep_lines, bool mark_bad) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // A double-byte character passes whole; a lead byte before a byte that
    // cannot be a second byte (a control, a blank) stands alone.
    const auto next = i + 1 < s.size() ? static_cast<unsigned char>(s[i + 1]) : 0;
    if (sjis::is_lead(c) && ((next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC))) {
      out += s.substr(i, 2);
      ++i;
      continue;
    }
    if (keep_lines && (c == '\n' || c == '\t' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))) {
      out += static_cast<char>(c);
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      caret(out, c);
    } else if (mark_bad && no_character(c)) {
      out += '?';
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

constexpr const char* REPLACEMENT = "\xEF\xBF\xBD";   // U+FFFD in UTF-8

// Length of a well-formed UTF-8 character at pos, 0 when the bytes form none.
std::size_t utf8_char(std::string_view s, std::size_t pos) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = b(pos);
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  if (length == 0 || pos + length > s.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((b(pos + k) & 0xC0) != 0x80) return 0;
  }
  const unsigned char second = b(pos + 1);
  if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
      (lead == 0xF4 && second > 0x8F))
    return 0;
  if (lead == 0xC2 && second < 0xA0) return 0;   // a C1 control
  return length;
}

std::string filter_utf8(std::string_view s, bool keep_lines) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      if (keep_lines && (c == '\n' || c == '\t' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n'))) {
        out += static_cast<char>(c);
      } else if (c < 0x20 || c == 0x7F) {
        caret(out, c);
      } else {
        out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    const std::size_t length = utf8_char(s, i);
    if (length == 0) {
      out += REPLACEMENT;
      ++i;
      // A C1 control is two bytes; both go.
      if (c == 0xC2 && i < s.size() && static_cast<unsigned char>(s[i]) >= 0x80 &&
          static_cast<unsigned char>(s[i]) < 0xA0)
        ++i;
      continue;
    }
    out += s.substr(i, length);
    i += length;
  }
  return out;
}

}  // namespace

std::string visible_controls(std::string_view sjis) { return filter_sjis(sjis, false, false); }

std::string terminal_text(std::string_view sjis, bool as_sjis) {
  if (as_sjis) return filter_sjis(sjis, true, true);
  // Conversion first would turn a byte that forms no character into U+FFFD
  // before the filter sees it; the controls are shown first instead, then
  // what the conversion makes is checked again (it may not add controls).
  return filter_utf8(sjis::to_utf8(filter_sjis(sjis, true, false)), true);
}

std::string visible_utf8(std::string_view utf8) { return filter_utf8(utf8, false); }

bool console_wants_sjis() {
  const char* mode = std::getenv("ZOLT_CONSOLE");
  return mode != nullptr && std::strcmp(mode, "sjis") == 0;
}

}  // namespace zolt
