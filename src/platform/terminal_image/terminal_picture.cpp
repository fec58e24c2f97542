// Choices made here:
// - Sixel: the whole picture is one image; after that each text row that
//   changed is an image of its own, cut down to the cells and the pixel
//   rows that differ from what the terminal shows (a copy of the picture
//   sent is kept for that) and on the right to the last dot that does, so
//   that a clock tick sends its digits and a cursor step its two rows. Each image is drawn at the cursor, placed at
//   the cell that holds its corner; one that reaches the terminal's last
//   text row is drawn from the terminal's corner in display mode instead,
//   since at the cursor it could scroll the screen (xterm scrolls for any
//   image that reaches its last row).
// - Kitty: each text row is an image of its own, the whole width, sent
//   again when anything in it changed; the image it covers is deleted
//   after the new one is placed, so nothing flickers and no more than 25
//   images are kept.
#include "platform/terminal_image/terminal_picture.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/picture/compose.h"
#include "platform/picture/fonts.h"
#include "platform/terminal_image/image_encoding.h"

namespace zolt::terminal {
namespace {

class TerminalPicture final : public TerminalImage {
 public:
  TerminalPicture(const ImageGeometry& geometry, std::unique_ptr<picture::Fonts> fonts)
      : g_(geometry), fonts_(std::move(fonts)) {}

  std::string update(const Screen& screen, bool cursor_on, bool everything) override {
    if (everything) {
      composer_.invalidate();
      if (g_.kind == Graphics::kitty) forget_kitty_images();
    }
    std::vector<picture::DotRect> changed = composer_.update(screen, *fonts_, cursor_on);
    std::string out;
    if (g_.kind == Graphics::kitty) {
      if (everything) out += kitty_delete_all();
      for (const picture::DotRect& r : changed) out += kitty_row(r.y / 16);
      return out;
    }
    if (everything) {
      std::copy_n(composer_.dots(), sent_.size(), sent_.begin());
      changed.assign(1, picture::DotRect{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT});
    } else {
      std::erase_if(changed, [this](picture::DotRect& r) { return !take_difference(r); });
    }
    bool display_mode = false;
    for (const picture::DotRect& r : changed) {
      const Band band = band_of(r);
      const bool at_cursor = band.y + r.h * g_.scale <= (g_.rows - 1) * g_.cell_h;
      if (at_cursor == display_mode) {
        out += at_cursor ? "\x1b[?80l" : "\x1b[?80h";
        display_mode = !at_cursor;
      }
      out += sixel_band(composer_.dots(), band, g_.colour_registers,
                        at_cursor ? SixelPlace::cursor : SixelPlace::corner, g_.cell_w, g_.cell_h);
    }
    if (display_mode) out += "\x1b[?80l";
    return out;
  }

  std::string clear() override {
    composer_.invalidate();
    if (g_.kind != Graphics::kitty) return {};   // the erase that follows takes sixels away
    forget_kitty_images();
    return kitty_delete_all();
  }

 private:
  Band band_of(const picture::DotRect& r) const {
    return Band{r, g_.scale, g_.x + r.x * g_.scale, g_.y + r.y * g_.scale};
  }

  // The part of a changed row (whole cells) that differs from the picture
  // sent, which takes it over: from the first to the last cell that
  // differs, cut down to the pixel rows that differ and on the right to the
  // last dot that does; false when nothing differs. (One image for the row:
  // the cells between two changes cost less to send along than a second
  // image does, in bytes and in time.)
  bool take_difference(picture::DotRect& r) {
    constexpr int CELL_W = 8;
    const std::uint32_t* now = composer_.dots();
    const auto differs = [&](int x, int y, int n) {
      const std::size_t at = static_cast<std::size_t>(y) * GRAPHIC_WIDTH + static_cast<std::size_t>(x);
      return std::memcmp(now + at, sent_.data() + at, static_cast<std::size_t>(n) * sizeof *now) != 0;
    };
    int first_col = -1, last_col = -1, first_y = -1, last_y = -1;
    for (int y = r.y; y < r.y + r.h; ++y) {
      if (!differs(r.x, y, r.w)) continue;   // most rows of a change: the whole row at once
      int col = r.x / CELL_W, end = (r.x + r.w) / CELL_W - 1;
      while (!differs(col * CELL_W, y, CELL_W)) ++col;
      while (!differs(end * CELL_W, y, CELL_W)) --end;
      if (first_col < 0 || col < first_col) first_col = col;
      last_col = std::max(last_col, end);
      if (first_y < 0) first_y = y;
      last_y = y;
    }
    if (first_y < 0) return false;
    // The last dot that differs, within the last cell: the image ends there
    // (its left edge stays on the cell's, where it starts at no cost).
    int last_x = last_col * CELL_W;
    for (int y = first_y; y <= last_y; ++y)
      for (int x = last_col * CELL_W + CELL_W - 1; x > last_x; --x)
        if (differs(x, y, 1)) {
          last_x = x;
          break;
        }
    r = picture::DotRect{first_col * CELL_W, first_y, last_x - first_col * CELL_W + 1, last_y - first_y + 1};
    for (int y = r.y; y < r.y + r.h; ++y) {
      const std::size_t at = static_cast<std::size_t>(y) * GRAPHIC_WIDTH + static_cast<std::size_t>(r.x);
      std::copy_n(now + at, r.w, sent_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return true;
  }

  std::string kitty_row(int row) {
    const picture::DotRect strip{0, row * 16, GRAPHIC_WIDTH, 16};
    const unsigned id = next_id_++;
    std::string out = kitty_band(composer_.dots(), band_of(strip), g_.cell_w, g_.cell_h, id);
    unsigned& shown = kitty_ids_[static_cast<std::size_t>(row)];
    if (shown != 0) out += kitty_delete(shown);
    shown = id;
    return out;
  }

  void forget_kitty_images() { kitty_ids_.fill(0); }

  ImageGeometry g_;
  std::unique_ptr<picture::Fonts> fonts_;
  picture::Composer composer_;
  // Sixel: what the terminal shows, dots as the composer's.
  std::vector<std::uint32_t> sent_ = std::vector<std::uint32_t>(static_cast<std::size_t>(GRAPHIC_WIDTH) * GRAPHIC_HEIGHT);
  std::array<unsigned, TEXT_ROWS> kitty_ids_{};
  unsigned next_id_ = 7000;   // ours; the start-up query used 31
};

}  // namespace

std::unique_ptr<TerminalImage> make_terminal_picture(const ImageGeometry& geometry) {
  std::string error;
  auto fonts = picture::Fonts::open(picture::find_font_files(), error);
  if (!fonts) return nullptr;
  return std::make_unique<TerminalPicture>(geometry, std::move(fonts));
}

}  // namespace zolt::terminal
