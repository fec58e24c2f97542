// The picture of the screen model as the PC-98 shows it: the shown graphic
// page through the palette (each component 0-15 times 17), and the text
// layer over it (cells 8 x 16 dots, double-byte characters 16 x 16, text
// colours 0-7 at full level), with the cursor's scan lines.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"
#include "platform/picture/fonts.h"
#include "platform/window_link/frame.h"

namespace zolt::picture {

// What the picture is composed from: a screen model's text plane, shown
// page, palette and cursor (window_link/frame.h).
using window::copy_frame;
using window::Frame;
using window::frame_of;

// 640 x 400 dots, three bytes (red, green, blue) each, row after row.
struct Picture {
  std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(static_cast<std::size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT * 3, 0);
  std::array<std::uint8_t, 3> at(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * GRAPHIC_WIDTH + static_cast<std::size_t>(x)) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

// A rectangle of dots that changed.
struct DotRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// The red, green and blue of text colour 0-7 (blue, red and green bits).
std::array<std::uint8_t, 3> text_rgb(int colour);
// A palette entry on the 0-255 scale.
std::array<std::uint8_t, 3> palette_rgb(PaletteEntry entry);

// Keeps the picture of the last frame and what each cell showed, so that a
// new frame recomposes only the cells that changed.
class Composer {
 public:
  // Brings the picture up to date with the screen; cursor_on is the blink
  // phase (a shown cursor is drawn only while it is on). Returns the changed
  // areas, one per text row that changed (empty: nothing changed).
  std::vector<DotRect> update(const Frame& frame, Fonts& fonts, bool cursor_on);
  std::vector<DotRect> update(const Screen& screen, Fonts& fonts, bool cursor_on);
  // The next update recomposes everything.
  void invalidate() { valid_ = false; }
  bool valid() const { return valid_; }
  // The picture as red, green and blue bytes (the rows that changed made
  // from the dots when asked for).
  const Picture& picture() const;
  // The picture as it is composed: 640 x 400 dots, each 0x00RRGGBB, row
  // after row (what the window's surface takes).
  const std::uint32_t* dots() const { return dots_.data(); }

 private:
  void compose_cell(const Frame& frame, Fonts& fonts, int row, int col, bool with_cursor);

  std::vector<std::uint32_t> dots_ = std::vector<std::uint32_t>(static_cast<std::size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT, 0);
  mutable Picture picture_;
  mutable std::array<bool, TEXT_ROWS> stale_rows_{};   // text rows of picture_ behind dots_
  Frame scratch_;                                      // the screen's frame, for update(Screen)
  bool valid_ = false;
  std::array<TextCell, TEXT_ROWS * TEXT_COLS> text_{};
  std::vector<std::uint8_t> page_ = std::vector<std::uint8_t>(PACKED_PAGE, 0);   // packed, as the screen's
  std::array<PaletteEntry, 16> palette_{};
  std::array<std::uint32_t, 16> colours_{};
  int cursor_row_ = 0, cursor_col_ = 0, cursor_first_ = 0, cursor_last_ = 0;   // row 0: no cursor drawn
};

// The whole picture of a screen at once (a pure function for tests and
// snapshots): what a fresh Composer makes.
Picture compose_picture(const Frame& frame, Fonts& fonts, bool cursor_on);
Picture compose_picture(const Screen& screen, Fonts& fonts, bool cursor_on);

}  // namespace zolt::picture
