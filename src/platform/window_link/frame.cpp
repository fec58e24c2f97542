#include "platform/window_link/frame.h"

#include <algorithm>
#include <cstring>

namespace zolt::window {

void Frame::fill(int x1, int y1, int x2, int y2, int colour) {
  const auto c = static_cast<std::uint8_t>(colour & 15);
  for (int y = std::max(0, y1); y <= std::min(GRAPHIC_HEIGHT - 1, y2); ++y) {
    std::uint8_t* row = page.data() + static_cast<std::size_t>(y) * PACKED_ROW;
    for (int x = std::max(0, x1); x <= std::min(GRAPHIC_WIDTH - 1, x2); ++x) {
      std::uint8_t& b = row[x / 2];
      b = (x & 1) ? static_cast<std::uint8_t>((b & 0x0F) | (c << 4)) : static_cast<std::uint8_t>((b & 0xF0) | c);
    }
  }
}

void copy_frame(const Screen& screen, Frame& out) {
  for (int row = 1; row <= TEXT_ROWS; ++row)
    for (int col = 1; col <= TEXT_COLS; ++col) out.cell(row, col) = screen.cell(row, col);
  out.page.resize(PACKED_PAGE);
  std::memcpy(out.page.data(), screen.packed_pixels(screen.shown_page()), PACKED_PAGE);
  for (int i = 0; i < 16; ++i) out.palette[static_cast<std::size_t>(i)] = screen.palette(i);
  out.cursor_row = screen.cursor_row();
  out.cursor_col = screen.cursor_col();
  out.cursor_shown = screen.cursor_shown();
  out.cursor_first = screen.cursor_first_line();
  out.cursor_last = screen.cursor_last_line();
}

Frame frame_of(const Screen& screen) {
  Frame frame;
  copy_frame(screen, frame);
  return frame;
}

std::array<PaletteEntry, 16> default_palette() {
  const Screen screen;
  std::array<PaletteEntry, 16> palette{};
  for (int i = 0; i < 16; ++i) palette[static_cast<std::size_t>(i)] = screen.palette(i);
  return palette;
}

}  // namespace zolt::window
