// Fuzz target: what a client sends the session's window. Whatever the bytes
// and however they are cut into reads, the reader gives the same messages,
// and a payload that decodes as a frame encodes back to the same bytes (the
// window keeps only frames that are whole and in range).
//
// Input: the first byte picks where the bytes are cut in two reads; the
// rest are the bytes of the stream.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_link/protocol.h"

namespace {

using namespace zolt::window;

void check(bool ok) {
  if (!ok) std::abort();
}

std::vector<Message> read_all(std::string_view stream, std::size_t cut) {
  MessageReader reader;
  std::vector<Message> out;
  reader.feed(stream.substr(0, cut));
  while (auto m = reader.next()) out.push_back(*m);
  reader.feed(stream.substr(cut));
  while (auto m = reader.next()) out.push_back(*m);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t cut = stream.empty() ? 0 : data[0] % (stream.size() + 1);
  const std::vector<Message> once = read_all(stream, stream.size());
  const std::vector<Message> twice = read_all(stream, cut);
  check(once.size() == twice.size());
  for (std::size_t i = 0; i < once.size(); ++i) {
    check(once[i].kind == twice[i].kind && once[i].payload == twice[i].payload);
    const std::string& p = once[i].payload;
    Frame frame;
    if (decode_frame(p, frame)) {
      const bool with_page = p.size() > 80 * 25 * 3 + 48 + 6;
      check(encode_frame(frame, with_page) == p);
    }
    if (auto key = decode_key(p)) check(encode_key(*key) == p);
    if (auto tones = decode_tones(p)) check(tones->size() <= 64);
    if (auto ready = decode_ready(p)) check(encode_ready(*ready) == p);
    decode_hello(p);
  }
  return 0;
}
