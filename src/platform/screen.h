// The screen model: a text plane of 25 rows x 80 columns of Shift-JIS bytes
// over two graphic pages of 640 x 400 colour numbers, a 16-entry palette and a
// cursor. Front ends show it; tests read it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zolt {

inline constexpr int TEXT_ROWS = 25;
inline constexpr int TEXT_COLS = 80;
inline constexpr int GRAPHIC_WIDTH = 640;
inline constexpr int GRAPHIC_HEIGHT = 400;
// A graphic page holds its colour numbers packed two to a byte, as the
// sixteen colours need four bits: the byte at y * PACKED_ROW + x / 2 holds
// pixel x in its low four bits when x is even, in its high four bits when x
// is odd.
inline constexpr int PACKED_ROW = GRAPHIC_WIDTH / 2;
inline constexpr std::size_t PACKED_PAGE = static_cast<std::size_t>(PACKED_ROW) * GRAPHIC_HEIGHT;

// Eight packed pixels: the four bytes at p as one number, the first byte
// lowest (pixel x of the eight in bits 4x to 4x + 3).
inline std::uint32_t packed_eight(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Eight packed pixels as eight bytes, pixel x of the eight in byte x (the
// lowest byte first): for front ends that look at eight pixels at once.
constexpr std::uint64_t unpack_eight(std::uint32_t packed) {
  std::uint64_t v = packed;
  v = (v | (v << 16)) & 0x0000FFFF0000FFFFULL;
  v = (v | (v << 8)) & 0x00FF00FF00FF00FFULL;
  v = (v | (v << 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return v;
}

// What a text cell holds: a single-byte character, or one half of a
// double-byte character (the lead byte in the left cell, the second byte in
// the right one).
enum class CellPart : std::uint8_t { single, lead, trail };

struct TextCell {
  std::uint8_t byte = ' ';
  std::uint8_t colour = 7;    // 0-7: black, blue, red, magenta, green, cyan, yellow, white
  CellPart part = CellPart::single;
};

// A palette entry, each component 0-15 (the PC-98 4096-colour palette).
struct PaletteEntry {
  std::uint8_t green = 0, red = 0, blue = 0;
};

// One graphic page: 640 x 400 colour numbers (packed, PACKED_PAGE bytes),
// all 0 at first. Its memory is
// mapped already zero from the system and not written to make it so, so that
// a page nothing is drawn on costs no memory; blank() tells that no pixel has
// been set since. The first drawing on a blank page has the system supply
// all of its memory at once, rather than one fault at a time as the pixels
// are reached.
class PixelPage {
 public:
  PixelPage();
  ~PixelPage();
  PixelPage(const PixelPage& other);
  PixelPage& operator=(const PixelPage& other);
  PixelPage(PixelPage&& other) noexcept;
  PixelPage& operator=(PixelPage&& other) noexcept;

  std::uint8_t* data() { return pixels_; }
  const std::uint8_t* data() const { return pixels_; }
  bool blank() const { return blank_; }
  // To be called before pixels are set through data().
  void mark_drawn();
  // Every pixel 0 again.
  void clear();

 private:
  std::uint8_t* pixels_ = nullptr;
  bool blank_ = true;
  bool supplied_ = false;   // the memory was asked for whole once
};

class Screen {
 public:
  Screen();

  // -- text plane (rows 1-25, columns 1-80) --------------------------------
  void locate(int row, int col);            // clamped into the plane
  int cursor_row() const { return row_; }
  int cursor_col() const { return col_; }
  void set_text_colour(int colour);         // taken AND 7
  int text_colour() const { return colour_; }
  // Prints at the cursor without ending the line; the cursor advances and
  // wraps to the next row after column 80. Printing into the last cell does
  // not scroll: the cursor stays there. A double-byte character that does not
  // fit in the row's last column wraps whole (a blank is left). Overwriting
  // half of a double-byte character blanks its other half. Bytes below 20h
  // are shown as they are (no control meaning).
  void print(std::string_view sjis);
  // Every cell blank in colour 7; the cursor to row 1, column 1.
  void clear_text();
  const TextCell& cell(int row, int col) const;
  // The 80 bytes of a row as they stand (for tests and front ends).
  std::string row_text(int row) const;

  // -- cursor --------------------------------------------------------------
  void show_cursor(bool shown);
  bool cursor_shown() const { return cursor_shown_; }
  // The cursor's first and last scan line within the cell's 16 lines.
  void set_cursor_shape(int first_line, int last_line);
  int cursor_first_line() const { return cursor_first_; }
  int cursor_last_line() const { return cursor_last_; }

  // -- graphic pages (x 0-639, y 0-399; everything clipped) ----------------
  void set_active_page(int page);           // the page drawn on (0 or 1)
  void set_shown_page(int page);            // the page on display (0 or 1)
  int active_page() const { return active_; }
  int shown_page() const { return shown_; }
  void line(int x1, int y1, int x2, int y2, int colour);
  void rectangle(int x1, int y1, int x2, int y2, int colour);       // outline
  void fill_rectangle(int x1, int y1, int x2, int y2, int colour);
  void clear_page();                        // the active page to colour 0
  std::uint8_t pixel(int page, int x, int y) const;   // 0 outside the plane
  // The PACKED_PAGE bytes of a page (0 or 1), row by row, packed as
  // PACKED_ROW says, for front ends that read many pixels.
  const std::uint8_t* packed_pixels(int page) const { return pages_[page == 1 ? 1 : 0].data(); }

  // -- palette -------------------------------------------------------------
  // Defaults: 0-7 the eight colours at full level (black, blue, red, magenta,
  // green, cyan, yellow, white), 8 grey (7,7,7), 9-15 the colours of n-8 at
  // level 10.
  void set_palette(int index, int green, int red, int blue);   // components clamped to 0-15
  PaletteEntry palette(int index) const;
  void reset_palette();

  // -- change tracking -----------------------------------------------------
  // Increases with every change that can alter what is shown (text, colours,
  // cursor, the shown page's pixels, the palette, the page shown).
  std::uint64_t version() const { return version_; }

 private:
  void put_cell(int row, int col, TextCell cell);
  void touch_page(int page);

  std::array<TextCell, TEXT_ROWS * TEXT_COLS> text_{};
  std::array<PixelPage, 2> pages_;
  std::array<PaletteEntry, 16> palette_{};
  int row_ = 1, col_ = 1, colour_ = 7;
  bool cursor_shown_ = false;
  int cursor_first_ = 14, cursor_last_ = 15;
  int active_ = 0, shown_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace zolt
