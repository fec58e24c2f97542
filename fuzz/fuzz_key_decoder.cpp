// Fuzz target: the terminal's key reports. Whatever bytes a terminal sends,
// the decoder uses no more than it was given (all of it at the time-out),
// gives only whole key codes with known shift bits, and gives the same keys
// for the same bytes. Bytes left waiting are an unfinished report: given
// again with the time-out they are used up.
//
// Input: the first byte picks the time-out flag (bit 0) and a point where
// the bytes are cut in two reads; the rest are the bytes.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/keys.h"
#include "platform/terminal/key_decoder.h"

namespace {

using namespace zolt;

void check(bool ok) {
  if (!ok) std::abort();
}

void check_keys(const terminal::DecodedKeys& decoded, std::size_t size, bool at_timeout) {
  check(decoded.consumed <= size);
  if (at_timeout) check(decoded.consumed == size);
  constexpr std::uint8_t known = key_state::shift | key_state::caps | key_state::ctrl;
  for (const KeyEvent& key : decoded.keys) {
    check(key.code.size() == 1 || key.code.size() == 2);
    check((key.state & ~known) == 0);
  }
}

bool same(const terminal::DecodedKeys& a, const terminal::DecodedKeys& b) {
  if (a.consumed != b.consumed || a.keys.size() != b.keys.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    if (a.keys[i].code != b.keys[i].code || a.keys[i].state != b.keys[i].state) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool at_timeout = (data[0] & 1) != 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  const terminal::DecodedKeys whole = terminal::decode_keys(bytes, at_timeout);
  check_keys(whole, bytes.size(), at_timeout);
  check(same(whole, terminal::decode_keys(bytes, at_timeout)));

  // What was left waiting is used up once the time-out comes.
  const std::string_view rest = bytes.substr(whole.consumed);
  check_keys(terminal::decode_keys(rest, true), rest.size(), true);

  // Two reads, as the terminal may deliver them.
  const std::size_t cut = bytes.empty() ? 0 : (data[0] >> 1) % (bytes.size() + 1);
  const terminal::DecodedKeys first = terminal::decode_keys(bytes.substr(0, cut), false);
  check_keys(first, cut, false);
  const std::string_view second = bytes.substr(first.consumed);
  check_keys(terminal::decode_keys(second, at_timeout), second.size(), at_timeout);
  return 0;
}
