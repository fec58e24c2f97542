#include "platform/window_link/protocol.h"

#include <errno.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zolt::window {
namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}
std::uint32_t get_u32(std::string_view s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)])) << (8 * i);
  return v;
}
std::uint8_t byte_at(std::string_view s, std::size_t at) { return static_cast<std::uint8_t>(s[at]); }

constexpr std::size_t CELLS = static_cast<std::size_t>(TEXT_ROWS) * TEXT_COLS;
constexpr std::size_t FRAME_FIXED = CELLS * 3 + 16 * 3 + 5 + 1;
constexpr std::size_t MAX_TONES = 64;

}  // namespace

std::string encode_message(MessageKind kind, std::string_view payload) {
  std::string out;
  out.reserve(5 + payload.size());
  put_u32(out, static_cast<std::uint32_t>(payload.size()));
  out += static_cast<char>(kind);
  out.append(payload);
  return out;
}

std::optional<Message> MessageReader::next() {
  if (broken_) return std::nullopt;
  const std::string_view rest = std::string_view(buffer_).substr(start_);
  if (rest.size() < 5) return std::nullopt;
  const std::uint32_t length = get_u32(rest, 0);
  if (length > MAX_PAYLOAD) {
    broken_ = true;
    return std::nullopt;
  }
  if (rest.size() < 5 + static_cast<std::size_t>(length)) return std::nullopt;
  Message m;
  m.kind = static_cast<MessageKind>(byte_at(rest, 4));
  m.payload.assign(rest.substr(5, length));
  start_ += 5 + length;
  // What was read is dropped once it is a good part of the buffer.
  if (start_ == buffer_.size()) {
    buffer_.clear();
    start_ = 0;
  } else if (start_ > (1u << 16) && start_ * 2 > buffer_.size()) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  return m;
}

std::string encode_frame(const Frame& frame, bool with_page) {
  std::string out;
  out.reserve(FRAME_FIXED + (with_page ? PACKED_PAGE : 0));
  for (const TextCell& c : frame.text) {
    out += static_cast<char>(c.byte);
    out += static_cast<char>(c.colour & 7);
    out += static_cast<char>(c.part);
  }
  for (const PaletteEntry& p : frame.palette) {
    out += static_cast<char>(p.green & 15);
    out += static_cast<char>(p.red & 15);
    out += static_cast<char>(p.blue & 15);
  }
  out += static_cast<char>(frame.cursor_row);
  out += static_cast<char>(frame.cursor_col);
  out += static_cast<char>(frame.cursor_shown ? 1 : 0);
  out += static_cast<char>(frame.cursor_first);
  out += static_cast<char>(frame.cursor_last);
  out += static_cast<char>(with_page ? 1 : 0);
  if (with_page) out.append(reinterpret_cast<const char*>(frame.page.data()), PACKED_PAGE);
  return out;
}

bool decode_frame(std::string_view p, Frame& frame) {
  if (p.size() < FRAME_FIXED) return false;
  const std::uint8_t with_page = byte_at(p, FRAME_FIXED - 1);
  if (with_page > 1 || p.size() != FRAME_FIXED + (with_page ? PACKED_PAGE : 0)) return false;
  for (std::size_t i = 0; i < CELLS; ++i) {
    if (byte_at(p, i * 3 + 1) > 7 || byte_at(p, i * 3 + 2) > 2) return false;
  }
  for (std::size_t i = CELLS * 3; i < CELLS * 3 + 48; ++i) {
    if (byte_at(p, i) > 15) return false;
  }
  const std::size_t c = CELLS * 3 + 48;
  const int row = byte_at(p, c), col = byte_at(p, c + 1), first = byte_at(p, c + 3), last = byte_at(p, c + 4);
  if (row < 1 || row > TEXT_ROWS || col < 1 || col > TEXT_COLS || byte_at(p, c + 2) > 1 || first > 15 || last > 15)
    return false;
  for (std::size_t i = 0; i < CELLS; ++i) {
    TextCell& cell = frame.text[i];
    cell.byte = byte_at(p, i * 3);
    cell.colour = byte_at(p, i * 3 + 1);
    cell.part = static_cast<CellPart>(byte_at(p, i * 3 + 2));
  }
  for (std::size_t i = 0; i < 16; ++i) {
    frame.palette[i] = PaletteEntry{byte_at(p, CELLS * 3 + i * 3), byte_at(p, CELLS * 3 + i * 3 + 1),
                                    byte_at(p, CELLS * 3 + i * 3 + 2)};
  }
  frame.cursor_row = row;
  frame.cursor_col = col;
  frame.cursor_shown = byte_at(p, c + 2) == 1;
  frame.cursor_first = first;
  frame.cursor_last = last;
  if (with_page) {
    frame.page.resize(PACKED_PAGE);
    frame.page.assign(p.begin() + static_cast<std::ptrdiff_t>(FRAME_FIXED), p.end());
  }
  return true;
}

std::string encode_key(const KeyEvent& key) {
  std::string out(1, static_cast<char>(key.state));
  out += key.code;
  return out;
}

std::optional<KeyEvent> decode_key(std::string_view payload) {
  // A key code is one or two bytes, or 00h and a code.
  if (payload.size() < 2 || payload.size() > 3) return std::nullopt;
  return KeyEvent{std::string(payload.substr(1)), byte_at(payload, 0)};
}

std::string encode_tones(const Sound& sound) {
  std::string out;
  out += static_cast<char>(sound.kind == SoundKind::key_click ? 0 : 1);
  for (const Tone& t : sound.tones) {
    put_u32(out, static_cast<std::uint32_t>(t.frequency_hz));
    put_u32(out, static_cast<std::uint32_t>(t.units));
  }
  return out;
}

std::optional<std::vector<Tone>> decode_tones(std::string_view payload) {
  if (payload.empty() || (payload.size() - 1) % 8 != 0 || (payload.size() - 1) / 8 > MAX_TONES) return std::nullopt;
  std::vector<Tone> tones;
  for (std::size_t at = 1; at < payload.size(); at += 8) {
    const std::uint32_t hz = get_u32(payload, at), units = get_u32(payload, at + 4);
    if (hz > 20000 || units > 1000) return std::nullopt;
    tones.push_back(Tone{static_cast<int>(hz), static_cast<int>(units)});
  }
  return tones;
}

std::string encode_hello() {
  std::string out;
  put_u32(out, PROTOCOL_VERSION);
  return out;
}

bool decode_hello(std::string_view payload) { return payload.size() == 4 && get_u32(payload, 0) == PROTOCOL_VERSION; }

std::string encode_ready(const Ready& ready) { return ready.socket_path + '\0' + ready.console_path; }

std::optional<Ready> decode_ready(std::string_view payload) {
  const std::size_t nul = payload.find('\0');
  if (nul == std::string_view::npos || nul == 0) return std::nullopt;
  Ready r;
  r.socket_path.assign(payload.substr(0, nul));
  r.console_path.assign(payload.substr(nul + 1));
  if (r.console_path.find('\0') != std::string::npos) return std::nullopt;
  return r;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking socket whose other side is busy: wait until it reads.
      pollfd p{fd, POLLOUT, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) return false;
      continue;
    }
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int receive_into(int fd, MessageReader& reader) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      reader.feed(std::string_view(buffer, static_cast<std::size_t>(n)));
      return static_cast<int>(n);
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  }
}

}  // namespace zolt::window
