// The window's character glyphs: the Shinonome 16-dot fonts read through
// FreeType (the half-width font as JIS X 0201: 5Ch is the yen sign, 7Eh the
// overline, A1h-DFh half-width katakana; the full-width font indexed by JIS
// code), and GNU Unifont's Japanese build for the characters they lack (the
// NEC special row 13, the IBM extensions), looked up by the character's
// Unicode value (CP932).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zolt::picture {

// 16 rows of dots; bit 15 of a row is its leftmost dot.
struct Glyph {
  std::uint8_t width = 8;   // 8 or 16
  std::array<std::uint16_t, 16> rows{};
  bool dot(int x, int y) const { return (rows[static_cast<std::size_t>(y)] >> (15 - x)) & 1; }
};

struct FontFiles {
  std::string half_width;   // shnm8x16r.pcf.gz
  std::string full_width;   // shnmk16.pcf.gz
  std::string fallback;     // unifont_jp.hex ("" when not installed)
};

// The installed font files (Debian's xfonts-shinonome and unifont); a
// missing Shinonome file leaves its field empty.
FontFiles find_font_files();

// The JIS code of a double-byte Shift-JIS character, by arithmetic (rows
// beyond 7Eh for the lead bytes F0h-FCh).
std::uint16_t jis_of_sjis(std::uint8_t lead, std::uint8_t trail);

class Fonts {
 public:
  // Opens the fonts; nullptr and error set when a Shinonome font cannot be
  // read. A missing fallback only leaves its characters blank.
  static std::unique_ptr<Fonts> open(const FontFiles& files, std::string& error);
  ~Fonts();
  Fonts(const Fonts&) = delete;
  Fonts& operator=(const Fonts&) = delete;

  // The glyph of a single-byte character (8 dots wide).
  const Glyph& half(std::uint8_t byte);
  // The glyph of a double-byte character (16 dots wide); blank when neither
  // font has it.
  const Glyph& full(std::uint8_t lead, std::uint8_t trail);

  // Where a glyph came from, for tests.
  enum class Source : std::uint8_t { none, shinonome, fallback };
  Source source_of_full(std::uint8_t lead, std::uint8_t trail);

 private:
  struct Impl;
  explicit Fonts(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace zolt::picture
