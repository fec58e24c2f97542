// What the window shows of a screen model: the text plane, the shown
// graphic page, the palette and the cursor. The menu program copies its
// screen into a frame and sends it to the session's window (protocol.h),
// which composes the picture from it; the window's console is drawn as a
// frame too.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen.h"

namespace zolt::window {

struct Frame {
  std::array<TextCell, TEXT_ROWS * TEXT_COLS> text{};
  std::vector<std::uint8_t> page = std::vector<std::uint8_t>(PACKED_PAGE, 0);   // packed as the screen's
  std::array<PaletteEntry, 16> palette{};
  int cursor_row = 1, cursor_col = 1;   // 1-based
  bool cursor_shown = false;
  int cursor_first = 14, cursor_last = 15;

  const TextCell& cell(int row, int col) const {
    return text[static_cast<std::size_t>((row - 1) * TEXT_COLS + (col - 1))];
  }
  TextCell& cell(int row, int col) { return text[static_cast<std::size_t>((row - 1) * TEXT_COLS + (col - 1))]; }
  // The colour number of the dot at x, y (within the plane).
  std::uint8_t pixel(int x, int y) const {
    const std::uint8_t b = page[static_cast<std::size_t>(y) * PACKED_ROW + static_cast<std::size_t>(x / 2)];
    return (x & 1) ? b >> 4 : b & 15;
  }
  // Every dot of the rectangle (inclusive, within the plane) in colour.
  void fill(int x1, int y1, int x2, int y2, int colour);
};

// The frame of the screen as it stands (into out, reusing its memory).
void copy_frame(const Screen& screen, Frame& out);
Frame frame_of(const Screen& screen);

// The PC-98's default palette (Screen's defaults).
std::array<PaletteEntry, 16> default_palette();

}  // namespace zolt::window
