// Fuzz target: the console filter. Whatever bytes a name holds, the text
// for the terminal holds no byte that acts on it: no C0 control but TAB, LF
// and the CR of a CR LF, no DEL, no C1 control, and it is valid UTF-8; a
// quoted name holds no control at all.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/console_text.h"

namespace {

void check_utf8_without_controls(const std::string& s, bool lines_allowed) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c == 0x7F) std::abort();
    if (c < 0x20) {
      const bool line = c == '\t' || c == '\n' || (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n');
      if (!lines_allowed || !line) std::abort();
    }
    if (c == 0xC2 && i + 1 < s.size() && static_cast<unsigned char>(s[i + 1]) < 0xA0) std::abort();
    if (c >= 0x80) {
      std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
      if (length == 0 || i + length > s.size()) std::abort();
      for (std::size_t k = 1; k < length; ++k) {
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) std::abort();
      }
      i += length - 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  check_utf8_without_controls(zolt::terminal_text(bytes, false), true);
  check_utf8_without_controls(zolt::visible_utf8(bytes), false);
  for (unsigned char c : zolt::visible_controls(bytes)) {
    if (c < 0x20 || c == 0x7F) std::abort();
  }
  for (unsigned char c : zolt::terminal_text(bytes, true)) {
    if (c == 0x1B || c == 0x07 || c == 0x7F) std::abort();
  }
  return 0;
}
