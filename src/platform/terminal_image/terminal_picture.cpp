// Choices made here:
// - Sixel: the changed rectangles of consecutive text rows are sent as one
//   band (their union), a row apart as bands of their own.
// - Kitty: each text row is an image of its own, the whole width, sent
//   again when anything in it changed; the image it covers is deleted
//   after the new one is placed, so nothing flickers and no more than 25
//   images are kept.
#include "platform/terminal_image/terminal_picture.h"

#include <algorithm>
#include <array>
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
    for (const picture::DotRect& r : merged(changed)) out += sixel_band(composer_.picture(), band_of(r), g_.colour_registers);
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

  // Rectangles of consecutive rows as one.
  static std::vector<picture::DotRect> merged(const std::vector<picture::DotRect>& rects) {
    std::vector<picture::DotRect> out;
    for (const picture::DotRect& r : rects) {
      if (!out.empty() && out.back().y + out.back().h == r.y) {
        picture::DotRect& m = out.back();
        const int left = std::min(m.x, r.x), right = std::max(m.x + m.w, r.x + r.w);
        m.x = left;
        m.w = right - left;
        m.h += r.h;
        continue;
      }
      out.push_back(r);
    }
    return out;
  }

  std::string kitty_row(int row) {
    const picture::DotRect strip{0, row * 16, GRAPHIC_WIDTH, 16};
    const unsigned id = next_id_++;
    std::string out = kitty_band(composer_.picture(), band_of(strip), g_.cell_w, g_.cell_h, id);
    unsigned& shown = kitty_ids_[static_cast<std::size_t>(row)];
    if (shown != 0) out += kitty_delete(shown);
    shown = id;
    return out;
  }

  void forget_kitty_images() { kitty_ids_.fill(0); }

  ImageGeometry g_;
  std::unique_ptr<picture::Fonts> fonts_;
  picture::Composer composer_;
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
