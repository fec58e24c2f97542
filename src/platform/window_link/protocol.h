// The messages between the session's window (the zolt-window program) and
// the programs that use it, over a local stream socket: each message is its
// payload's length (4 bytes, least significant first), its kind (1 byte) and
// the payload. Pure functions over bytes; the window reads what clients send
// as outside input, so every decoder checks sizes and ranges.
//
//   client -> window   hello (protocol version), frame, leave (the console
//                      is in use: an outside program runs, or console text),
//                      enter (back in the full screen; answered by entered),
//                      sound (tones)
//   window -> client   key, entered, closed (the user closed the window)
//   window -> starter  ready (socket path, console terminal path) or failed
//                      (why), then closed when the user closes the window
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/sound.h"
#include "platform/window_link/frame.h"

namespace zolt::window {

inline constexpr std::uint32_t PROTOCOL_VERSION = 1;
// No message is longer (a frame with its page is about 134 000 bytes).
inline constexpr std::size_t MAX_PAYLOAD = 1 << 20;

enum class MessageKind : std::uint8_t {
  hello = 1,
  frame = 2,
  leave = 3,
  enter = 4,
  sound = 5,
  key = 16,
  entered = 17,
  closed = 18,
  ready = 32,
  failed = 33,
};

// The payload of leave when an outside program is started (the console is
// cleared for it); leave without it is for console text.
inline constexpr std::string_view LEAVE_FOR_PROGRAM = "program";

struct Message {
  MessageKind kind = MessageKind::hello;
  std::string payload;
};

std::string encode_message(MessageKind kind, std::string_view payload = {});

// Collects bytes as they arrive and hands out whole messages.
class MessageReader {
 public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next whole message; nullopt when it has not all arrived, or when the
  // stream is broken (a length beyond MAX_PAYLOAD: broken() then says so).
  std::optional<Message> next();
  bool broken() const { return broken_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool broken_ = false;
};

// A frame; with_page false leaves the page out (the window keeps the one it
// has).
std::string encode_frame(const Frame& frame, bool with_page);
// Into frame (its page kept when the message has none). False, and frame
// unchanged, when the payload is not a frame.
bool decode_frame(std::string_view payload, Frame& frame);

std::string encode_key(const KeyEvent& key);
std::optional<KeyEvent> decode_key(std::string_view payload);

std::string encode_tones(const Sound& sound);
// At most 64 tones, each 0-20000 Hz for 0-1000 units.
std::optional<std::vector<Tone>> decode_tones(std::string_view payload);

std::string encode_hello();
bool decode_hello(std::string_view payload);   // the same protocol version

struct Ready {
  std::string socket_path;
  std::string console_path;   // the window's console terminal ("" when it has none)
};
std::string encode_ready(const Ready& ready);
std::optional<Ready> decode_ready(std::string_view payload);

// -- sockets ----------------------------------------------------------------
// Writes all of bytes (retrying short writes and EINTR, no SIGPIPE). False
// when the other side is gone.
bool send_all(int fd, std::string_view bytes);
// One read into the reader: the number of bytes read, 0 when a non-blocking
// fd has nothing now, -1 at the end of the stream or on an error.
int receive_into(int fd, MessageReader& reader);

}  // namespace zolt::window
