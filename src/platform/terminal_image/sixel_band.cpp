// Choices made here:
// - The colours of an image are the band's own, each at its exact value:
//   libsixel takes the palette as given (no quantizing, no dithering); the
//   terminal holds each as percentages, the sixel's precision.
// - A band whose colours do not fit the terminal's colour registers is
//   sent in halves (by rows, then by columns) until each part fits.
#include <sixel.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/terminal_image/image_encoding.h"

namespace zolt::terminal {
namespace {

struct Rgb3 {
  std::uint8_t r, g, b;
  bool operator==(const Rgb3&) const = default;
};

Rgb3 dot(const picture::Picture& p, int x, int y) {
  const auto c = p.at(x, y);
  return {c[0], c[1], c[2]};
}

int write_out(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return 0;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// The dot of the picture that the terminal's pixel row t of a band shows
// (t from the band's top, negative above it: the rows of its first sixel
// row above the band are the picture's own, sent again unchanged).
int picture_row(const Band& band, int t) {
  const int d = t >= 0 ? t / band.scale : -((-t + band.scale - 1) / band.scale);
  return std::max(0, band.dots.y + d);   // (nothing above the picture: its top is on a sixel row)
}

// The colours of a band, its first sixel row's dots above it included, in
// order of appearance; false when there are more than limit.
bool colours_of(const picture::Picture& p, const Band& band, std::size_t limit, std::vector<Rgb3>& colours) {
  colours.clear();
  const int lead = band.y % 6;
  for (int t = -lead; t < band.dots.h * band.scale; t += 1) {
    const int y = picture_row(band, t);
    for (int x = band.dots.x; x < band.dots.x + band.dots.w; ++x) {
      const Rgb3 c = dot(p, x, y);
      bool found = false;
      for (const Rgb3& k : colours) found = found || k == c;
      if (found) continue;
      if (colours.size() == limit) return false;
      colours.push_back(c);
    }
  }
  return true;
}

// One image: the band's dots from the top of its first sixel row (the rows
// above the band sent as they are), encoded by libsixel; the envelope
// (display mode, pixels not drawn left as they are, square pixels) and the
// skips to the band's place are ours. (libsixel's own transparency is not
// used: with a transparent colour set, version 1.10 drops each row's last
// dot.)
void encode(const picture::Picture& p, const Band& band, const std::vector<Rgb3>& colours, std::string& out) {
  const int s = band.scale;
  const int width = band.dots.w * s, height = band.dots.h * s;
  const int lead = band.y % 6;
  const int first_row = band.y - lead;   // the sixel row the band starts in
  const int rows = lead + height;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows), 0);
  for (int t = -lead; t < height; ++t) {
    const int y = picture_row(band, t);
    unsigned char* row = pixels.data() + static_cast<std::size_t>(t + lead) * static_cast<std::size_t>(width);
    for (int x = 0; x < band.dots.w; ++x) {
      const Rgb3 c = dot(p, band.dots.x + x, y);
      std::uint8_t index = 0;
      while (!(colours[index] == c)) ++index;
      std::memset(row + x * s, index, static_cast<std::size_t>(s));
    }
  }
  std::vector<unsigned char> palette(3 * colours.size(), 0);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    palette[3 * i] = colours[i].r;
    palette[3 * i + 1] = colours[i].g;
    palette[3 * i + 2] = colours[i].b;
  }

  std::string body;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, write_out, &body, nullptr))) return;
  if (SIXEL_FAILED(sixel_dither_new(&dither, static_cast<int>(colours.size()), nullptr))) {
    sixel_output_unref(output);
    return;
  }
  sixel_output_set_skip_dcs_envelope(output, 1);
  // Repeat counts unlimited: libsixel 1.10 loses a dot where it splits a
  // run longer than 255 (and terminals take any count).
  sixel_output_set_gri_arg_limit(output, 0);
  sixel_dither_set_palette(dither, palette.data());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  const bool ok = SIXEL_SUCCEEDED(sixel_encode(pixels.data(), width, rows, 1, dither, output));
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  if (!ok) return;

  // libsixel's raster attributes give way to ours; the data starts at the
  // first colour.
  const std::size_t data = body.find('#');
  if (data == std::string::npos) return;
  std::string skip;
  if (band.x > 0) {
    skip = "!";
    append_number(skip, band.x);
    skip += '?';
  }
  out += "\x1bP9;1q\"1;1;";
  append_number(out, band.x + width);
  out += ';';
  append_number(out, first_row + rows);
  out.append(static_cast<std::size_t>(first_row / 6), '-');
  out += skip;
  // The band's columns start at band.x: after every carriage return ($)
  // and new line (-) of the data, the columns to its left are skipped. The
  // colour definitions before the data hold neither.
  for (std::size_t i = data; i < body.size(); ++i) {
    const char c = body[i];
    if (c == '\x1b') break;   // an envelope's end, should libsixel write one
    out += c;
    if (c == '$' || c == '-') out += skip;
  }
  out += "\x1b\\";
}

void split(const picture::Picture& p, const Band& band, int max_colours, std::string& out) {
  std::vector<Rgb3> colours;
  const std::size_t limit = max_colours > 0 ? static_cast<std::size_t>(max_colours) : 256;
  if (colours_of(p, band, limit, colours)) {
    encode(p, band, colours, out);
    return;
  }
  Band a = band, b = band;
  if (band.dots.h > 1 && band.dots.h * band.scale > 6) {
    a.dots.h = band.dots.h / 2;
    b.dots.y += a.dots.h;
    b.dots.h -= a.dots.h;
    b.y += a.dots.h * band.scale;
  } else if (band.dots.w > 1) {
    a.dots.w = band.dots.w / 2;
    b.dots.x += a.dots.w;
    b.dots.w -= a.dots.w;
    b.x += a.dots.w * band.scale;
  } else {
    return;
  }
  split(p, a, max_colours, out);
  split(p, b, max_colours, out);
}

}  // namespace

std::string sixel_band(const picture::Picture& picture, const Band& band, int max_colours) {
  std::string out;
  if (band.dots.w <= 0 || band.dots.h <= 0) return out;
  split(picture, band, max_colours, out);
  return out;
}

}  // namespace zolt::terminal
