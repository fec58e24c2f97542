#include "platform/window/console_decoder.h"

#include "platform/sjis.h"

namespace zolt::window {
namespace {

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the UTF-8 sequence starting with lead (0 when it starts none).
std::size_t utf8_length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether s[i..i+n) is one valid UTF-8 character (no overlong forms,
// surrogates or values past U+10FFFF).
bool valid_utf8(std::string_view s, std::size_t i, std::size_t n) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
  for (std::size_t k = 1; k < n; ++k)
    if (!continuation(b(k))) return false;
  if (n == 3 && b(0) == 0xE0 && b(1) < 0xA0) return false;
  if (n == 3 && b(0) == 0xED && b(1) >= 0xA0) return false;
  if (n == 4 && b(0) == 0xF0 && b(1) < 0x90) return false;
  if (n == 4 && b(0) == 0xF4 && b(1) >= 0x90) return false;
  return true;
}

bool sjis_trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

}  // namespace

std::string ConsoleDecoder::feed(std::string_view bytes) {
  std::string in = held_;
  in.append(bytes);
  held_.clear();
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const auto c = static_cast<unsigned char>(in[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t n = utf8_length(c);
    if (n > 0) {
      if (i + n > in.size()) {
        // Cut short: held while what came so far can still be UTF-8.
        if (valid_utf8(in, i, in.size() - i)) {
          held_ = in.substr(i);
          break;
        }
      } else if (valid_utf8(in, i, n)) {
        out.append(in, i, n);
        i += n;
        continue;
      }
    }
    if (sjis::is_lead(c)) {
      if (i + 1 >= in.size()) {
        held_ = in.substr(i);
        break;
      }
      if (sjis_trail(static_cast<unsigned char>(in[i + 1]))) {
        out += sjis::to_utf8(std::string_view(in).substr(i, 2));
        i += 2;
        continue;
      }
    }
    out += sjis::to_utf8(std::string_view(in).substr(i, 1));
    ++i;
  }
  return out;
}

}  // namespace zolt::window
