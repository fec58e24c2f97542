// Choices made here:
// - The payload is the band's raw RGB dots (f=24), scaled, compressed with
//   zlib (o=z) and sent in base64 chunks of 4096 bytes, as the protocol
//   asks; q=2 keeps the terminal from answering.
// - The image is placed at the cell holding its top left corner with the
//   pixel offset within that cell (X, Y), and leaves the cursor where it is
//   (C=1).
#include <zlib.h>

#include <vector>

#include "platform/terminal_image/image_encoding.h"

namespace zolt::terminal {
namespace {

constexpr std::size_t CHUNK = 4096;

std::string base64(const unsigned char* data, std::size_t size) {
  static const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const unsigned v = static_cast<unsigned>(data[i]) << 16 | (i + 1 < size ? static_cast<unsigned>(data[i + 1]) << 8 : 0) |
                       (i + 2 < size ? data[i + 2] : 0u);
    out += ALPHABET[(v >> 18) & 63];
    out += ALPHABET[(v >> 12) & 63];
    out += i + 1 < size ? ALPHABET[(v >> 6) & 63] : '=';
    out += i + 2 < size ? ALPHABET[v & 63] : '=';
  }
  return out;
}

}  // namespace

std::string kitty_band(Dots picture, const Band& band, int cell_w, int cell_h, unsigned id) {
  const int s = band.scale;
  const int width = band.dots.w * s, height = band.dots.h * s;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < band.dots.h; ++y) {
    for (int x = 0; x < band.dots.w; ++x) {
      const std::uint32_t dot = picture[static_cast<std::size_t>(band.dots.y + y) * GRAPHIC_WIDTH +
                                        static_cast<std::size_t>(band.dots.x + x)];
      const unsigned char c[3] = {static_cast<unsigned char>(dot >> 16), static_cast<unsigned char>(dot >> 8),
                                  static_cast<unsigned char>(dot)};
      for (int dy = 0; dy < s; ++dy)
        for (int dx = 0; dx < s; ++dx) {
          unsigned char* o = rgb.data() + (static_cast<std::size_t>(y * s + dy) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x * s + dx)) * 3;
          o[0] = c[0];
          o[1] = c[1];
          o[2] = c[2];
        }
    }
  }
  uLongf packed_size = compressBound(static_cast<uLong>(rgb.size()));
  std::vector<unsigned char> packed(packed_size);
  if (compress2(packed.data(), &packed_size, rgb.data(), static_cast<uLong>(rgb.size()), 6) != Z_OK) return {};
  const std::string payload = base64(packed.data(), packed_size);

  std::string out = "\x1b[" + std::to_string(band.y / cell_h + 1) + ";" + std::to_string(band.x / cell_w + 1) + "H";
  for (std::size_t at = 0; at < payload.size() || at == 0; at += CHUNK) {
    const bool more = at + CHUNK < payload.size();
    out += "\x1b_G";
    if (at == 0) {
      out += "a=T,f=24,o=z,q=2,C=1,i=" + std::to_string(id) + ",p=1,s=" + std::to_string(width) +
             ",v=" + std::to_string(height) + ",X=" + std::to_string(band.x % cell_w) +
             ",Y=" + std::to_string(band.y % cell_h) + ",";
    }
    out += more ? "m=1;" : "m=0;";
    out.append(payload, at, CHUNK);
    out += "\x1b\\";
    if (payload.empty()) break;
  }
  return out;
}

std::string kitty_delete(unsigned id) { return "\x1b_Ga=d,d=I,q=2,i=" + std::to_string(id) + "\x1b\\"; }

std::string kitty_delete_all() { return "\x1b_Ga=d,d=A,q=2\x1b\\"; }

}  // namespace zolt::terminal
