// Choices made here:
// - The colours of an image are the band's own, each at its exact value:
//   libsixel takes the palette as given (no quantizing, no dithering); the
//   terminal holds each as percentages, the sixel's precision.
// - Pixels of an image that are not the band's (between the image's corner
//   and the band's, and below the band in its last sixel row) are left as
//   they are: they get a colour of their own, whose definition and passes
//   are taken out of libsixel's output. (libsixel's own transparency is not
//   used: with a transparent colour set, version 1.10 drops each row's last
//   dot.)
// - The envelope: P1 left out (the raster attributes set square pixels),
//   P2 = 1 (pixels not set stay as they are).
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

constexpr std::uint8_t UNTOUCHED = 0;   // the colour index of the pixels left as they are

// The colours of one image by their red, green and blue: index 0 is
// UNTOUCHED, the band's colours follow in order of appearance. A small hash
// of the colour finds its index; the last one found is tried first (a band
// is mostly runs of one colour).
class Colours {
 public:
  explicit Colours(std::size_t limit) : limit_(limit) { palette_.assign(3, 0); }

  // The index of the colour, taken in when new; -1 when the image already
  // has as many colours as it may.
  int index(std::uint32_t rgb) {
    if (rgb == last_rgb_) return last_index_;
    std::size_t slot = (rgb * 2654435761u) >> 23 & (SLOTS - 1);
    while (keys_[slot] != 0 && keys_[slot] != rgb + 1) slot = (slot + 1) & (SLOTS - 1);
    if (keys_[slot] == 0) {
      if (count_ == limit_) return -1;
      keys_[slot] = rgb + 1;
      values_[slot] = static_cast<std::uint16_t>(++count_);
      palette_.push_back(static_cast<unsigned char>(rgb >> 16));
      palette_.push_back(static_cast<unsigned char>(rgb >> 8));
      palette_.push_back(static_cast<unsigned char>(rgb));
    }
    last_rgb_ = rgb;
    last_index_ = values_[slot];
    return last_index_;
  }
  // The colours with UNTOUCHED's place: 1 + the band's.
  int size() const { return static_cast<int>(count_) + 1; }
  unsigned char* palette() { return palette_.data(); }

 private:
  static constexpr std::size_t SLOTS = 512;   // more than the 256 colours an image may have
  std::size_t limit_;
  std::size_t count_ = 0;
  std::array<std::uint32_t, SLOTS> keys_{};   // rgb + 1; 0: empty
  std::array<std::uint16_t, SLOTS> values_{};
  std::vector<unsigned char> palette_;
  std::uint32_t last_rgb_ = 0xFFFFFFFF;
  int last_index_ = 0;
};

int write_out(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return 0;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// An image: width x height pixels, the band's dots scaled, with lead_x
// columns and lead_y rows of untouched pixels before them.
struct Image {
  int width = 0, height = 0;
  int lead_x = 0, lead_y = 0;
};

// The image's pixels as colour indexes; false when the band has more colours
// than limit.
bool index_pixels(Dots p, const Band& band, const Image& image, Colours& colours,
                  std::vector<unsigned char>& pixels) {
  const int s = band.scale;
  const auto w = static_cast<std::size_t>(image.width);
  pixels.assign(w * static_cast<std::size_t>(image.height), UNTOUCHED);
  // (The colour of the dot before is kept at hand: the stores into the
  // pixels may alias anything, so nothing else is.)
  std::uint32_t last_rgb = 0xFFFFFFFF;
  unsigned char last_index = UNTOUCHED;
  for (int y = 0; y < band.dots.h; ++y) {
    unsigned char* const row = pixels.data() + static_cast<std::size_t>(image.lead_y + y * s) * w + image.lead_x;
    const std::uint32_t* dot = p + static_cast<std::size_t>(band.dots.y + y) * GRAPHIC_WIDTH +
                               static_cast<std::size_t>(band.dots.x);
    const int dots = band.dots.w;
    for (int x = 0; x < dots; ++x) {
      const std::uint32_t rgb = dot[x] & 0xFFFFFF;
      if (rgb != last_rgb) {
        const int index = colours.index(rgb);
        if (index < 0) return false;
        last_rgb = rgb;
        last_index = static_cast<unsigned char>(index);
      }
      if (s == 1) {
        row[x] = last_index;
      } else {
        std::memset(row + x * s, last_index, static_cast<std::size_t>(s));
      }
    }
    for (int dy = 1; dy < s; ++dy) std::memcpy(row + static_cast<std::size_t>(dy) * w, row, w - image.lead_x);
  }
  return true;
}

// libsixel's data for the image (its envelope and raster attributes taken
// off), without the untouched pixels' colour: its definition and its passes
// go, the passes of the other colours stay, each sixel row ended as before.
bool encode(const Image& image, std::vector<unsigned char>& pixels, Colours& colours, std::string& data) {
  std::string body;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  if (SIXEL_FAILED(sixel_output_new(&output, write_out, &body, nullptr))) return false;
  if (SIXEL_FAILED(sixel_dither_new(&dither, colours.size(), nullptr))) {
    sixel_output_unref(output);
    return false;
  }
  sixel_output_set_skip_dcs_envelope(output, 1);
  // Repeat counts unlimited: libsixel 1.10 loses a dot where it splits a
  // run longer than 255 (and terminals take any count).
  sixel_output_set_gri_arg_limit(output, 0);
  sixel_dither_set_palette(dither, colours.palette());
  sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
  const bool ok = SIXEL_SUCCEEDED(sixel_encode(pixels.data(), image.width, image.height, 1, dither, output));
  sixel_dither_unref(dither);
  sixel_output_unref(output);
  if (!ok) return false;

  data.clear();
  std::size_t i = body.find('#');   // the data starts at the first colour
  if (i == std::string::npos) return false;
  // libsixel draws a sixel row as passes ended by '$', and within a pass it
  // may change colour where the next colour's sixels start further right:
  // so the untouched colour's sixels become a skip over as many columns
  // where more follows in the same pass, and nothing where the pass ends.
  bool untouched = false;   // the colour under way is the untouched one
  int skipped = 0;          // columns of its sixels not written yet
  bool in_pass = false;     // something of this pass was written
  const auto number_at = [&](std::size_t& j) {
    int n = 0;
    while (j < body.size() && body[j] >= '0' && body[j] <= '9') n = n * 10 + (body[j++] - '0');
    return n;
  };
  while (i < body.size() && body[i] != '\x1b') {
    const char c = body[i];
    if (c == '#') {
      std::size_t j = i + 1;
      const int n = number_at(j);
      if (j < body.size() && body[j] == ';') {   // a definition
        while (j < body.size() && ((body[j] >= '0' && body[j] <= '9') || body[j] == ';')) ++j;
        if (n != UNTOUCHED) data.append(body, i, j - i);
        i = j;
        continue;
      }
      untouched = n == UNTOUCHED;   // a selection
      if (!untouched) {
        if (skipped > 0) {
          data += '!';
          append_number(data, skipped);
          data += '?';
          skipped = 0;
        }
        data.append(body, i, j - i);
        in_pass = true;
      }
      i = j;
      continue;
    }
    if (c == '$' || c == '-') {
      skipped = 0;
      if (c == '-' || in_pass) data += c;
      in_pass = false;
      ++i;
      continue;
    }
    // A sixel, or a repeat count and its sixel.
    std::size_t j = i;
    int count = 1;
    if (c == '!') {
      ++j;
      count = number_at(j);
    }
    if (j >= body.size()) break;
    if (untouched) {
      skipped += count;
    } else {
      data.append(body, i, j + 1 - i);
      in_pass = true;
    }
    i = j + 1;
  }
  return true;
}

void encode_or_split(Dots p, const Band& band, int max_colours, SixelPlace place, int cell_w,
                     int cell_h, std::string& out);

// Halves of a band, by rows while it is taller than a sixel row, then by
// columns.
void split(Dots p, const Band& band, int max_colours, SixelPlace place, int cell_w, int cell_h,
           std::string& out) {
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
  encode_or_split(p, a, max_colours, place, cell_w, cell_h, out);
  encode_or_split(p, b, max_colours, place, cell_w, cell_h, out);
}

// The colours one image may have: the untouched pixels' colour takes a
// register number too (0, never defined nor drawn), so the band has one
// colour less than the registers.
Colours colours_for(int max_colours) {
  return Colours(max_colours > 1 ? static_cast<std::size_t>(max_colours - 1) : 255);
}

// The image's pixels and data for the band; false when its colours do not
// fit.
bool image_data(Dots p, const Band& band, Image& image, int max_colours, std::string& data) {
  image.width = image.lead_x + band.dots.w * band.scale;
  // At least a whole sixel row: for an image less than six pixels tall,
  // libsixel 1.10 writes a new line before the data (the rows added are
  // left as they are).
  image.height = std::max(6, image.lead_y + band.dots.h * band.scale);
  Colours colours = colours_for(max_colours);
  std::vector<unsigned char> pixels;
  if (!index_pixels(p, band, image, colours, pixels)) return false;
  if (!encode(image, pixels, colours, data)) data.clear();
  return true;
}

// One image at the cursor, placed at the cell (row, col) (from 0), whose
// corner is the image's; false when the band's colours do not fit.
bool cursor_image(Dots p, const Band& band, int max_colours, int row, int col, int cell_w,
                  int cell_h, std::string& out) {
  Image image;
  image.lead_x = band.x - col * cell_w;
  image.lead_y = band.y - row * cell_h;
  std::string data;
  if (!image_data(p, band, image, max_colours, data)) return false;
  out.clear();
  if (data.empty()) return true;
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, col + 1);
  out += 'H';
  out += "\x1bP;1q\"1;1;";
  append_number(out, image.width);
  out += ';';
  append_number(out, image.height);
  out += data;
  out += "\x1b\\";
  return true;
}

// Bands of no more pixels than this (a clock's digits) are encoded from
// each of the three cells they may start at, and the shortest is sent.
constexpr int SMALL_BAND = 2048;

void encode_or_split(Dots p, const Band& band, int max_colours, SixelPlace place, int cell_w,
                     int cell_h, std::string& out) {
  const int s = band.scale;
  if (place == SixelPlace::cursor) {
    // The image starts at the top of the band's cell, or of one of the two
    // cells above (a sixel row above the band costs one byte, one with the
    // band's data the data of every colour in it): for a small band the one
    // whose image is the shortest, else the one that puts the band into the
    // fewest sixel rows.
    const int col = band.x / cell_w, first = band.y / cell_h;
    const int height = band.dots.h * s;
    const auto data_rows = [&](int r) {
      const int lead = band.y - r * cell_h;
      return (lead + height - 1) / 6 - lead / 6 + 1;
    };
    const bool small = band.dots.w * s * height <= SMALL_BAND;
    int row = first;
    std::string best;
    if (!cursor_image(p, band, max_colours, row, col, cell_w, cell_h, best)) {
      split(p, band, max_colours, place, cell_w, cell_h, out);
      return;
    }
    for (int r = first - 1; r >= 0 && r >= first - 2; --r) {
      if (small) {
        std::string other;
        if (cursor_image(p, band, max_colours, r, col, cell_w, cell_h, other) && other.size() < best.size())
          best.swap(other);
      } else if (data_rows(r) < data_rows(row)) {
        row = r;
      }
    }
    if (!small && row != first) cursor_image(p, band, max_colours, row, col, cell_w, cell_h, best);
    out += best;
    return;
  }

  Image image;
  image.lead_y = band.y % 6;   // from the top of the band's first sixel row
  std::string data;
  if (!image_data(p, band, image, max_colours, data)) {
    split(p, band, max_colours, place, cell_w, cell_h, out);
    return;
  }
  if (data.empty()) return;
  // From the terminal's corner: the sixel rows above the band skipped, and
  // after every carriage return ($) and new line (-) of the data the columns
  // to its left.
  const int first_row = band.y - image.lead_y;
  std::string skip;
  if (band.x > 0) {
    skip = "!";
    append_number(skip, band.x);
    skip += '?';
  }
  out += "\x1bP;1q\"1;1;";
  append_number(out, band.x + image.width);
  out += ';';
  append_number(out, first_row + image.height);
  out.append(static_cast<std::size_t>(first_row / 6), '-');
  std::size_t i = 0;
  // The colour definitions before the data hold neither.
  while (i < data.size() && data[i] == '#') {
    std::size_t j = i + 1;
    while (j < data.size() && ((data[j] >= '0' && data[j] <= '9') || data[j] == ';')) ++j;
    if (data.find(';', i) >= j) break;   // a selection: the data begins
    out.append(data, i, j - i);
    i = j;
  }
  out += skip;
  for (; i < data.size(); ++i) {
    out += data[i];
    if (data[i] == '$' || data[i] == '-') out += skip;
  }
  out += "\x1b\\";
}

}  // namespace

std::string sixel_band(Dots picture, const Band& band, int max_colours, SixelPlace place, int cell_w, int cell_h) {
  std::string out;
  if (band.dots.w <= 0 || band.dots.h <= 0) return out;
  encode_or_split(picture, band, max_colours, place, cell_w, cell_h, out);
  return out;
}

}  // namespace zolt::terminal
