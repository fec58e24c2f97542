// Fuzz target: the terminal's key reports. Whatever bytes a terminal sends,
// the decoder uses no more than it was given (all of it at the time-out),
// gives only whole key codes with known shift bits (pasted keys are text,
// never a control), and gives the same keys for the same bytes. Bytes left
// waiting are an unfinished report: given again with the time-out they are
// used up. One decoder that keeps its state (a paste, a string sequence)
// across two reads, and one that hands out a few keys at a time, give the
// keys of one read when no time-out comes between.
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
    if (key.pasted) check(static_cast<unsigned char>(key.code[0]) >= 0x20 && key.code[0] != 0x7F);
    check(key.digit_key == 0 || (key.digit_key >= '0' && key.digit_key <= '9'));
  }
}

bool same(const terminal::DecodedKeys& a, const terminal::DecodedKeys& b) {
  if (a.consumed != b.consumed || a.keys.size() != b.keys.size()) return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    if (a.keys[i].code != b.keys[i].code || a.keys[i].state != b.keys[i].state ||
        a.keys[i].pasted != b.keys[i].pasted || a.keys[i].digit_key != b.keys[i].digit_key)
      return false;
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

  // Two reads, as the terminal may deliver them, to one decoder.
  const std::size_t cut = bytes.empty() ? 0 : (data[0] >> 1) % (bytes.size() + 1);
  terminal::KeyDecoder decoder;
  terminal::DecodedKeys pieces = decoder.decode(bytes.substr(0, cut), false);
  check_keys(pieces, cut, false);
  const std::string_view second = bytes.substr(pieces.consumed);
  terminal::DecodedKeys rest_keys = decoder.decode(second, at_timeout);
  check_keys(rest_keys, second.size(), at_timeout);
  pieces.keys.insert(pieces.keys.end(), rest_keys.keys.begin(), rest_keys.keys.end());
  pieces.consumed += rest_keys.consumed;
  check(same(pieces, whole));

  // A few keys at a time (as the front end takes them).
  terminal::KeyDecoder batched;
  terminal::DecodedKeys few;
  for (;;) {
    const terminal::DecodedKeys part = batched.decode(bytes.substr(few.consumed), at_timeout, 3);
    few.keys.insert(few.keys.end(), part.keys.begin(), part.keys.end());
    few.consumed += part.consumed;
    if (part.keys.size() < 3) break;
  }
  check(same(few, whole));
  return 0;
}
