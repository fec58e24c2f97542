// Choices made here:
// - The cursor is drawn over the cell's character in the text colour of the
//   cell it stands on, on the scan lines the model holds, 8 dots wide.
// - A cell is recomposed when its text, the pixels under it, the palette or
//   the cursor on it changed; a double-byte character is recomposed whole.
#include "platform/picture/compose.h"

#include <algorithm>
#include <cstring>

namespace zolt::picture {
namespace {

constexpr int CELL_W = 8, CELL_H = 16;

bool same(const TextCell& a, const TextCell& b) { return a.byte == b.byte && a.colour == b.colour && a.part == b.part; }
bool same(const PaletteEntry& a, const PaletteEntry& b) { return a.green == b.green && a.red == b.red && a.blue == b.blue; }

std::size_t cell_index(int row, int col) { return static_cast<std::size_t>((row - 1) * TEXT_COLS + (col - 1)); }

// Two packed pages agree under one cell.
bool cell_pixels_equal(const std::uint8_t* a, const std::uint8_t* b, int row, int col) {
  const std::size_t x = static_cast<std::size_t>((col - 1) * CELL_W / 2);
  for (int dy = 0; dy < CELL_H; ++dy) {
    const std::size_t offset = static_cast<std::size_t>((row - 1) * CELL_H + dy) * PACKED_ROW + x;
    if (std::memcmp(a + offset, b + offset, CELL_W / 2) != 0) return false;
  }
  return true;
}

}  // namespace

std::array<std::uint8_t, 3> text_rgb(int colour) {
  return {static_cast<std::uint8_t>(colour & 2 ? 255 : 0), static_cast<std::uint8_t>(colour & 4 ? 255 : 0),
          static_cast<std::uint8_t>(colour & 1 ? 255 : 0)};
}

std::array<std::uint8_t, 3> palette_rgb(PaletteEntry e) {
  return {static_cast<std::uint8_t>(e.red * 17), static_cast<std::uint8_t>(e.green * 17), static_cast<std::uint8_t>(e.blue * 17)};
}

void Composer::compose_cell(const Frame& screen, Fonts& fonts, int row, int col, bool with_cursor) {
  const TextCell& cell = screen.cell(row, col);
  const std::uint8_t* page = screen.page.data();

  // The part of the glyph this cell shows: a single character, or the left
  // or right half of a double-byte one.
  const Glyph* glyph = nullptr;
  int shift = 0;
  if (cell.part == CellPart::single) {
    if (cell.byte != ' ') glyph = &fonts.half(cell.byte);
  } else if (cell.part == CellPart::lead && col < TEXT_COLS) {
    glyph = &fonts.full(cell.byte, screen.cell(row, col + 1).byte);
  } else if (cell.part == CellPart::trail && col > 1) {
    glyph = &fonts.full(screen.cell(row, col - 1).byte, cell.byte);
    shift = CELL_W;
  }
  const auto ink_rgb = text_rgb(cell.colour);
  const std::uint32_t ink = static_cast<std::uint32_t>(ink_rgb[0]) << 16 | static_cast<std::uint32_t>(ink_rgb[1]) << 8 | ink_rgb[2];
  const int x0 = (col - 1) * CELL_W, y0 = (row - 1) * CELL_H;
  for (int dy = 0; dy < CELL_H; ++dy) {
    const int y = y0 + dy;
    const std::uint8_t* source = page + static_cast<std::size_t>(y) * PACKED_ROW + static_cast<std::size_t>(x0 / 2);
    std::uint32_t* out = dots_.data() + static_cast<std::size_t>(y) * GRAPHIC_WIDTH + static_cast<std::size_t>(x0);
    const bool cursor_line = with_cursor && dy >= cursor_first_ && dy <= cursor_last_;
    const unsigned lit_row = cursor_line ? 0xFFu : glyph ? (glyph->rows[static_cast<std::size_t>(dy)] >> (8 - shift)) & 0xFF : 0;
    for (int dx = 0; dx < CELL_W; ++dx) {
      const bool lit = (lit_row >> (7 - dx)) & 1;
      out[dx] = lit ? ink : colours_[(source[dx / 2] >> ((dx & 1) * 4)) & 15];
    }
  }
  stale_rows_[static_cast<std::size_t>(row - 1)] = true;
}

const Picture& Composer::picture() const {
  for (int row = 0; row < TEXT_ROWS; ++row) {
    if (!stale_rows_[static_cast<std::size_t>(row)]) continue;
    stale_rows_[static_cast<std::size_t>(row)] = false;
    const std::size_t first = static_cast<std::size_t>(row) * CELL_H * GRAPHIC_WIDTH;
    const std::size_t count = static_cast<std::size_t>(CELL_H) * GRAPHIC_WIDTH;
    std::uint8_t* out = picture_.rgb.data() + first * 3;
    for (std::size_t i = first; i < first + count; ++i) {
      const std::uint32_t dot = dots_[i];
      *out++ = static_cast<std::uint8_t>(dot >> 16);
      *out++ = static_cast<std::uint8_t>(dot >> 8);
      *out++ = static_cast<std::uint8_t>(dot);
    }
  }
  return picture_;
}

std::vector<DotRect> Composer::update(const Screen& screen, Fonts& fonts, bool cursor_on) {
  copy_frame(screen, scratch_);
  return update(scratch_, fonts, cursor_on);
}

std::vector<DotRect> Composer::update(const Frame& screen, Fonts& fonts, bool cursor_on) {
  const std::uint8_t* page = screen.page.data();
  bool all = !valid_;
  for (int i = 0; i < 16 && !all; ++i) all = !same(palette_[static_cast<std::size_t>(i)], screen.palette[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 16; ++i) {
    const auto rgb = palette_rgb(screen.palette[static_cast<std::size_t>(i)]);
    colours_[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(rgb[0]) << 16 | static_cast<std::uint32_t>(rgb[1]) << 8 | rgb[2];
  }

  const bool cursor_drawn = screen.cursor_shown && cursor_on;
  const int cur_row = cursor_drawn ? screen.cursor_row : 0;
  const int cur_col = cursor_drawn ? screen.cursor_col : 0;
  const int cur_first = std::clamp(screen.cursor_first, 0, 15);
  const int cur_last = std::clamp(screen.cursor_last, 0, 15);
  const bool shape_changed = cur_first != cursor_first_ || cur_last != cursor_last_;

  std::array<bool, TEXT_ROWS * TEXT_COLS> dirty{};
  for (int row = 1; row <= TEXT_ROWS; ++row) {
    for (int col = 1; col <= TEXT_COLS; ++col) {
      const std::size_t i = cell_index(row, col);
      if (all || !same(text_[i], screen.cell(row, col)) || !cell_pixels_equal(page_.data(), page, row, col)) dirty[i] = true;
    }
  }
  const auto mark = [&](int row, int col) {
    if (row >= 1) dirty[cell_index(row, col)] = true;
  };
  if (cur_row != cursor_row_ || cur_col != cursor_col_ || (cur_row >= 1 && shape_changed)) {
    mark(cursor_row_, cursor_col_);
    mark(cur_row, cur_col);
  }
  // A double-byte character is recomposed whole.
  for (int row = 1; row <= TEXT_ROWS; ++row) {
    for (int col = 1; col <= TEXT_COLS; ++col) {
      const std::size_t i = cell_index(row, col);
      if (!dirty[i]) continue;
      const CellPart part = screen.cell(row, col).part;
      if (part == CellPart::lead && col < TEXT_COLS) dirty[i + 1] = true;
      if (part == CellPart::trail && col > 1) dirty[i - 1] = true;
    }
  }

  cursor_row_ = cur_row;
  cursor_col_ = cur_col;
  cursor_first_ = cur_first;
  cursor_last_ = cur_last;

  std::vector<DotRect> changed;
  for (int row = 1; row <= TEXT_ROWS; ++row) {
    int first = 0, last = 0;
    for (int col = 1; col <= TEXT_COLS; ++col) {
      const std::size_t i = cell_index(row, col);
      if (!dirty[i]) continue;
      compose_cell(screen, fonts, row, col, row == cur_row && col == cur_col);
      text_[i] = screen.cell(row, col);
      if (first == 0) first = col;
      last = col;
    }
    if (first == 0) continue;
    for (int dy = 0; dy < CELL_H; ++dy) {
      const std::size_t offset = static_cast<std::size_t>((row - 1) * CELL_H + dy) * PACKED_ROW;
      std::memcpy(page_.data() + offset, page + offset, PACKED_ROW);
    }
    changed.push_back({(first - 1) * CELL_W, (row - 1) * CELL_H, (last - first + 1) * CELL_W, CELL_H});
  }
  palette_ = screen.palette;
  valid_ = true;
  return changed;
}

Picture compose_picture(const Frame& frame, Fonts& fonts, bool cursor_on) {
  Composer composer;
  composer.update(frame, fonts, cursor_on);
  return composer.picture();
}

Picture compose_picture(const Screen& screen, Fonts& fonts, bool cursor_on) {
  return compose_picture(frame_of(screen), fonts, cursor_on);
}

}  // namespace zolt::picture
