// The picture of the screen, the window's and the terminal's where it
// shows images: glyphs from the Shinonome fonts and the Unifont fallback, and
// the composition of the screen model.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

#include "platform/screen.h"
#include "platform/picture/compose.h"
#include "platform/picture/fonts.h"

namespace zolt::picture {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb WHITE{255, 255, 255}, BLACK{0, 0, 0};

Fonts& fonts() {
  static std::unique_ptr<Fonts> f = [] {
    std::string error;
    auto opened = Fonts::open(find_font_files(), error);
    if (!opened) ADD_FAILURE() << error;
    return opened;
  }();
  return *f;
}

// A glyph as rows of '#' and '.'.
std::string picture_of(const Glyph& g) {
  std::string s;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < g.width; ++x) s += g.dot(x, y) ? '#' : '.';
    s += '\n';
  }
  return s;
}

// The Unifont glyph of a code point read straight from the .hex file.
Glyph unifont_glyph(const std::string& code) {
  std::ifstream in(find_font_files().fallback);
  std::string line;
  Glyph g;
  while (std::getline(in, line)) {
    if (line.rfind(code + ":", 0) != 0) continue;
    const std::string hex = line.substr(code.size() + 1);
    g.width = hex.size() == 32 ? 8 : 16;
    const std::size_t per_row = hex.size() / 16;
    for (int y = 0; y < 16; ++y) {
      const auto v = static_cast<std::uint16_t>(std::stoul(hex.substr(static_cast<std::size_t>(y) * per_row, per_row), nullptr, 16));
      g.rows[static_cast<std::size_t>(y)] = static_cast<std::uint16_t>(g.width == 8 ? v << 8 : v);
    }
    return g;
  }
  ADD_FAILURE() << "no " << code << " in Unifont";
  return g;
}

TEST(PictureFonts, ShiftJisBecomesJisByArithmetic) {
  struct Case { std::uint8_t lead, trail; std::uint16_t jis; };
  const Case cases[] = {
      {0x81, 0x40, 0x2121},   // first of row 1
      {0x81, 0x7E, 0x215F},   // before the gap at 7Fh
      {0x81, 0x80, 0x2160},   // after it
      {0x81, 0x9E, 0x217E},   // last of an odd row
      {0x81, 0x9F, 0x2221},   // first of the even row
      {0x88, 0x9F, 0x3021},   // 亜
      {0x9F, 0xFC, 0x5E7E},
      {0xE0, 0x40, 0x5F21},
      {0xEA, 0xA4, 0x7426},   // the last JIS X 0208 character
      {0x87, 0x40, 0x2D21},   // NEC row 13
  };
  for (const Case& c : cases) EXPECT_EQ(jis_of_sjis(c.lead, c.trail), c.jis) << std::hex << +c.lead << ' ' << +c.trail;
}

TEST(PictureFonts, HalfWidthFontIsJisX0201) {
  // 5Ch is the yen sign (a Y with two bars), 7Eh the overline, B1h katakana A.
  const std::string yen = picture_of(fonts().half(0x5C));
  EXPECT_EQ(yen.substr(0, 18), "#.....#.\n#.....#.\n");
  EXPECT_EQ(yen.substr(7 * 9, 18), "#######.\n...#....\n");
  EXPECT_EQ(picture_of(fonts().half(0x7E)).substr(0, 18), "########\n........\n");
  const Glyph& a = fonts().half(0xB1);
  int dots = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) dots += a.dot(x, y);
  EXPECT_GT(dots, 10);
  EXPECT_NE(picture_of(a), picture_of(fonts().half('A')));
  EXPECT_EQ(picture_of(fonts().half(' ')), picture_of(Glyph{}));
}

TEST(PictureFonts, FullWidthFromShinonomeAndMissingOnesFromUnifont) {
  EXPECT_EQ(fonts().source_of_full(0x88, 0x9F), Fonts::Source::shinonome);   // 亜
  EXPECT_EQ(fonts().full(0x88, 0x9F).width, 16);

  // NEC row 13: circled digit one (U+2460), 16 dots wide in Unifont.
  EXPECT_EQ(fonts().source_of_full(0x87, 0x40), Fonts::Source::fallback);
  EXPECT_EQ(picture_of(fonts().full(0x87, 0x40)), picture_of(unifont_glyph("2460")));

  // IBM extension: small roman numeral one (U+2170), 8 dots wide: centred.
  EXPECT_EQ(fonts().source_of_full(0xFA, 0x40), Fonts::Source::fallback);
  Glyph centred = unifont_glyph("2170");
  for (auto& row : centred.rows) row = static_cast<std::uint16_t>(row >> 4);
  centred.width = 16;
  EXPECT_EQ(picture_of(fonts().full(0xFA, 0x40)), picture_of(centred));

  // A pair that is no character at all stays blank.
  EXPECT_EQ(fonts().source_of_full(0x85, 0x40), Fonts::Source::none);
  EXPECT_EQ(picture_of(fonts().full(0x85, 0x40)), picture_of(Glyph{16, {}}));
}

TEST(Picture, GraphicPageThroughThePaletteAndTextOnTop) {
  Screen s;
  s.set_palette(13, 9, 9, 9);   // grey
  s.set_palette(10, 15, 3, 0);  // green 15, red 3, blue 0
  s.fill_rectangle(0, 0, 639, 399, 13);
  s.fill_rectangle(8, 16, 15, 31, 10);   // the cell at row 2, column 2
  s.set_text_colour(4);                  // green
  s.locate(2, 2);
  s.print("\\");                         // the yen sign
  s.set_text_colour(6);                  // yellow
  s.locate(3, 1);
  s.print("亜");

  const Picture p = compose_picture(s, fonts(), true);
  EXPECT_EQ(p.at(300, 300), (Rgb{153, 153, 153}));
  const Glyph& yen = fonts().half(0x5C);
  const Glyph& kanji = fonts().full(0x88, 0x9F);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(p.at(8 + x, 16 + y), yen.dot(x, y) ? (Rgb{0, 255, 0}) : (Rgb{51, 255, 0}));
    for (int x = 0; x < 16; ++x) EXPECT_EQ(p.at(x, 32 + y), kanji.dot(x, y) ? (Rgb{255, 255, 0}) : (Rgb{153, 153, 153}));
  }
  // The eight text colours at full level.
  const Rgb text[8] = {BLACK, {0, 0, 255}, {255, 0, 0}, {255, 0, 255}, {0, 255, 0}, {0, 255, 255}, {255, 255, 0}, WHITE};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(text_rgb(c), text[c]);
}

TEST(Picture, CursorTakesItsScanLinesAndBlinks) {
  Screen s;
  s.locate(5, 10);
  s.show_cursor(true);
  for (const auto& [first, last] : {std::pair{13, 15}, std::pair{0, 15}}) {
    s.set_cursor_shape(first, last);
    const Picture on = compose_picture(s, fonts(), true);
    const Picture off = compose_picture(s, fonts(), false);
    for (int y = 0; y < 16; ++y) {
      const bool lit = y >= first && y <= last;
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(on.at(72 + x, 64 + y), lit ? WHITE : BLACK) << first << " " << y;
        EXPECT_EQ(off.at(72 + x, 64 + y), BLACK);
      }
    }
  }
  s.show_cursor(false);
  EXPECT_EQ(compose_picture(s, fonts(), true).at(72, 79), BLACK);
}

TEST(Picture, AFrameRecomposesOnlyWhatChanged) {
  Screen s;
  s.fill_rectangle(0, 0, 639, 399, 13);
  s.locate(4, 57);
  s.print("2026-12-21 00:44:41");
  Composer composer;
  ASSERT_EQ(composer.update(frame_of(s), fonts(), true).size(), 25u);   // the first frame: everything
  EXPECT_TRUE(composer.update(frame_of(s), fonts(), true).empty());

  // The clock ticks: its row, from the first to the last changed cell.
  s.locate(4, 57);
  s.print("2026-12-21 00:44:42");
  auto changed = composer.update(frame_of(s), fonts(), true);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].x, 74 * 8);
  EXPECT_EQ(changed[0].y, 3 * 16);
  EXPECT_EQ(changed[0].w, 8);

  // A pixel on the hidden page changes nothing; on the shown page its cell.
  s.set_active_page(1);
  s.line(0, 0, 639, 0, 3);
  EXPECT_TRUE(composer.update(frame_of(s), fonts(), true).empty());
  s.set_active_page(0);
  s.line(100, 200, 100, 200, 3);
  changed = composer.update(frame_of(s), fonts(), true);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].x, 96);
  EXPECT_EQ(changed[0].y, 192);

  // Half of a double-byte character changed: both halves are recomposed.
  s.locate(10, 20);
  s.print("亜");
  composer.update(frame_of(s), fonts(), true);
  s.locate(10, 21);
  s.print("x");
  changed = composer.update(frame_of(s), fonts(), true);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].x, 19 * 8);
  EXPECT_EQ(changed[0].w, 16);

  // A palette change recomposes everything, and the result is what a fresh
  // composition gives.
  s.set_palette(13, 1, 2, 3);
  EXPECT_EQ(composer.update(frame_of(s), fonts(), true).size(), 25u);
  EXPECT_EQ(composer.picture().rgb, compose_picture(s, fonts(), true).rgb);
}

}  // namespace
}  // namespace zolt::picture
