// The screen model: text plane, cursor, two graphic pages and the palette.
//
// Change tracking: version() moves only when something that can be seen
// changes. Drawing on a graphic page counts only when that page is the one
// shown and at least one pixel took a new colour; drawing on the hidden page
// does not count until it is shown (set_shown_page counts when the page
// shown changes). Text, cursor and palette changes count when a value really
// changes; the text colour alone does not (it shows only once printed with).
#include "platform/screen.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <new>
#include <utility>

#include "platform/sjis.h"

namespace zolt {

namespace {


int index_of(int row, int col) { return (row - 1) * TEXT_COLS + (col - 1); }

bool same_cell(const TextCell& a, const TextCell& b) {
  return a.byte == b.byte && a.colour == b.colour && a.part == b.part;
}

}  // namespace

// -- graphic page memory ------------------------------------------------------

namespace {

// A page's mapping: whole pages of the system.
constexpr std::size_t PAGE_BYTES = (PACKED_PAGE + 4095) / 4096 * 4096;

std::uint8_t* map_zero_page() {
  void* p = ::mmap(nullptr, PAGE_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  return static_cast<std::uint8_t*>(p);
}

}  // namespace

PixelPage::PixelPage() : pixels_(map_zero_page()) {}

PixelPage::~PixelPage() {
  if (pixels_ != nullptr) ::munmap(pixels_, PAGE_BYTES);
}

PixelPage::PixelPage(const PixelPage& other) : PixelPage() { *this = other; }

PixelPage& PixelPage::operator=(const PixelPage& other) {
  if (this == &other) return *this;
  if (pixels_ == nullptr) {
    pixels_ = map_zero_page();
    blank_ = true;
    supplied_ = false;
  }
  if (other.blank_) {
    clear();
  } else {
    mark_drawn();
    std::memcpy(pixels_, other.pixels_, PACKED_PAGE);
  }
  return *this;
}

PixelPage::PixelPage(PixelPage&& other) noexcept
    : pixels_(std::exchange(other.pixels_, nullptr)), blank_(other.blank_), supplied_(other.supplied_) {}

PixelPage& PixelPage::operator=(PixelPage&& other) noexcept {
  if (this == &other) return *this;
  if (pixels_ != nullptr) ::munmap(pixels_, PAGE_BYTES);
  pixels_ = std::exchange(other.pixels_, nullptr);
  blank_ = other.blank_;
  supplied_ = other.supplied_;
  return *this;
}

void PixelPage::mark_drawn() {
  if (!blank_) return;
  blank_ = false;
#ifdef MADV_POPULATE_WRITE
  // All of the page's memory in one request (a kernel without it refuses,
  // and the memory comes one fault at a time as before).
  if (!supplied_) ::madvise(pixels_, PAGE_BYTES, MADV_POPULATE_WRITE);
#endif
  supplied_ = true;
}

void PixelPage::clear() {
  if (blank_) return;
  std::memset(pixels_, 0, PACKED_PAGE);
  blank_ = true;
}

// -- screen -------------------------------------------------------------------

Screen::Screen() {
  reset_palette();
  version_ = 0;
}

// -- text plane ---------------------------------------------------------------

void Screen::locate(int row, int col) {
  row = std::clamp(row, 1, TEXT_ROWS);
  col = std::clamp(col, 1, TEXT_COLS);
  if (row != row_ || col != col_) {
    row_ = row;
    col_ = col;
    // A hidden cursor's position is not seen: the clock, redrawn at every
    // poll, would otherwise make every poll a change for the front ends.
    if (cursor_shown_) ++version_;
  }
}

void Screen::set_text_colour(int colour) { colour_ = colour & 7; }

// Writes one cell. When the cell held half of a double-byte character and the
// new content is not the same half of a pair being written, the other half is
// blanked (it keeps its colour).
void Screen::put_cell(int row, int col, TextCell cell) {
  TextCell& old = text_[index_of(row, col)];
  if (old.part == CellPart::lead && cell.part != CellPart::lead && col < TEXT_COLS) {
    TextCell& right = text_[index_of(row, col + 1)];
    if (right.part == CellPart::trail) {
      right.byte = ' ';
      right.part = CellPart::single;
      ++version_;
    }
  }
  if (old.part == CellPart::trail && cell.part != CellPart::trail && col > 1) {
    TextCell& left = text_[index_of(row, col - 1)];
    if (left.part == CellPart::lead) {
      left.byte = ' ';
      left.part = CellPart::single;
      ++version_;
    }
  }
  if (!same_cell(old, cell)) {
    old = cell;
    ++version_;
  }
}

void Screen::print(std::string_view sjis) {
  const auto colour = static_cast<std::uint8_t>(colour_);
  int row = row_, col = col_;
  // Moves past the cell just written: to the next row after column 80, but
  // never past the last cell of the plane (nothing scrolls).
  auto advance = [&](int cells) {
    col += cells;
    if (col > TEXT_COLS) {
      if (row < TEXT_ROWS) {
        ++row;
        col = 1;
      } else {
        col = TEXT_COLS;
      }
    }
  };

  std::size_t pos = 0;
  while (pos < sjis.size()) {
    const std::size_t len = sjis::char_length(sjis, pos);
    const auto first = static_cast<std::uint8_t>(sjis[pos]);
    if (len == 1) {
      put_cell(row, col, {first, colour, CellPart::single});
      advance(1);
    } else {
      const auto second = static_cast<std::uint8_t>(sjis[pos + 1]);
      if (col == TEXT_COLS) {
        // Does not fit in the last column: a blank is left there and the
        // character goes whole to the next row. In the plane's last cell
        // there is no next row; the character is dropped.
        put_cell(row, col, {' ', colour, CellPart::single});
        if (row == TEXT_ROWS) {
          pos += len;
          continue;
        }
        ++row;
        col = 1;
      }
      // The pair is written as a unit: first break any pair that either of
      // its two cells belongs to, then set both halves.
      const TextCell lead{first, colour, CellPart::lead};
      const TextCell trail{second, colour, CellPart::trail};
      if (!same_cell(text_[index_of(row, col)], lead) || !same_cell(text_[index_of(row, col + 1)], trail)) {
        put_cell(row, col, {' ', colour, CellPart::single});
        put_cell(row, col + 1, {' ', colour, CellPart::single});
        text_[index_of(row, col)] = lead;
        text_[index_of(row, col + 1)] = trail;
        ++version_;
      }
      advance(2);
    }
    pos += len;
  }
  locate(row, col);
}

void Screen::clear_text() {
  text_.fill(TextCell{});
  row_ = 1;
  col_ = 1;
  ++version_;
}

const TextCell& Screen::cell(int row, int col) const {
  static const TextCell outside{};
  if (row < 1 || row > TEXT_ROWS || col < 1 || col > TEXT_COLS) return outside;
  return text_[index_of(row, col)];
}

std::string Screen::row_text(int row) const {
  std::string out;
  if (row < 1 || row > TEXT_ROWS) return out;
  out.reserve(TEXT_COLS);
  for (int col = 1; col <= TEXT_COLS; ++col) out.push_back(static_cast<char>(text_[index_of(row, col)].byte));
  return out;
}

// -- cursor -------------------------------------------------------------------

void Screen::show_cursor(bool shown) {
  if (shown != cursor_shown_) {
    cursor_shown_ = shown;
    ++version_;
  }
}

// Both lines are clamped to 0-15; a first line after the last is kept as
// given (front ends draw the lines between the two, in either order).
void Screen::set_cursor_shape(int first_line, int last_line) {
  first_line = std::clamp(first_line, 0, 15);
  last_line = std::clamp(last_line, 0, 15);
  if (first_line != cursor_first_ || last_line != cursor_last_) {
    cursor_first_ = first_line;
    cursor_last_ = last_line;
    if (cursor_shown_) ++version_;
  }
}

// -- graphic pages --------------------------------------------------------------

// A page number other than 0 or 1 is ignored.
void Screen::set_active_page(int page) {
  if (page == 0 || page == 1) active_ = page;
}

void Screen::set_shown_page(int page) {
  if ((page == 0 || page == 1) && page != shown_) {
    shown_ = page;
    ++version_;
  }
}

void Screen::touch_page(int page) {
  if (page == shown_) ++version_;
}

namespace {

// Sets one pixel when it lies on the plane; true when its colour changed.
bool plot(PixelPage& page, long long x, long long y, std::uint8_t colour) {
  if (x < 0 || x >= GRAPHIC_WIDTH || y < 0 || y >= GRAPHIC_HEIGHT) return false;
  auto& b = page.data()[static_cast<std::size_t>(y) * PACKED_ROW + static_cast<std::size_t>(x / 2)];
  const int shift = (x & 1) ? 4 : 0;
  if (((b >> shift) & 15) == colour) return false;
  page.mark_drawn();
  b = static_cast<std::uint8_t>((b & ~(15 << shift)) | (colour << shift));
  return true;
}

}  // namespace

// Bresenham's line from (x1, y1) to (x2, y2), both ends included. Step i
// along the major axis moves the minor axis by round(i * d_minor / d_major),
// halves rounded up, which is the pixel sequence of the classic integer
// algorithm started at (x1, y1). Only the steps whose major coordinate lies
// on the plane are visited, so a line with far-away ends costs no more than
// one across the plane.
void Screen::line(int x1, int y1, int x2, int y2, int colour) {
  // Horizontal and vertical lines (every frame and shadow) are one-pixel
  // rectangles: the same pixels, drawn without stepping.
  if (x1 == x2 || y1 == y2) {
    fill_rectangle(x1, y1, x2, y2, colour);
    return;
  }
  const auto c = static_cast<std::uint8_t>(colour & 15);
  auto& page = pages_[active_];
  const long long dx = static_cast<long long>(x2) - x1;
  const long long dy = static_cast<long long>(y2) - y1;
  const long long adx = std::llabs(dx), ady = std::llabs(dy);
  const bool x_major = adx >= ady;
  const long long n = x_major ? adx : ady;          // steps
  const long long d_minor = x_major ? ady : adx;
  const long long s_major = (x_major ? dx : dy) < 0 ? -1 : 1;
  const long long s_minor = (x_major ? dy : dx) < 0 ? -1 : 1;
  const long long major0 = x_major ? x1 : y1;
  const long long minor0 = x_major ? y1 : x1;
  const long long limit = x_major ? GRAPHIC_WIDTH : GRAPHIC_HEIGHT;

  bool changed = false;
  if (n == 0) {
    changed = plot(page, x1, y1, c);
    if (changed) touch_page(active_);
    return;
  }
  // Steps i with 0 <= major0 + s_major * i < limit.
  long long first = 0, last = n;
  if (s_major > 0) {
    first = std::max(first, -major0);
    last = std::min(last, limit - 1 - major0);
  } else {
    first = std::max(first, major0 - (limit - 1));
    last = std::min(last, major0);
  }
  for (long long i = first; i <= last; ++i) {
    // Both i and d_minor may come near 2^32: the product needs 128 bits. The
    // numerator is never negative, so the division is the floor.
    const auto offset = static_cast<long long>((static_cast<__int128>(2) * i * d_minor + n) /
                                               (static_cast<__int128>(2) * n));
    const long long major = major0 + s_major * i;
    const long long minor = minor0 + s_minor * offset;
    changed |= x_major ? plot(page, major, minor, c) : plot(page, minor, major, c);
  }
  if (changed) touch_page(active_);
}

void Screen::rectangle(int x1, int y1, int x2, int y2, int colour) {
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  line(left, top, right, top, colour);
  line(left, bottom, right, bottom, colour);
  line(left, top, left, bottom, colour);
  line(right, top, right, bottom, colour);
}

void Screen::fill_rectangle(int x1, int y1, int x2, int y2, int colour) {
  const auto c = static_cast<std::uint8_t>(colour & 15);
  const int left = std::max(std::min(x1, x2), 0);
  const int right = std::min(std::max(x1, x2), GRAPHIC_WIDTH - 1);
  const int top = std::max(std::min(y1, y2), 0);
  const int bottom = std::min(std::max(y1, y2), GRAPHIC_HEIGHT - 1);
  if (left > right || top > bottom) return;
  auto& page = pages_[active_];
  // On a blank page colour 0 changes nothing, and any other colour changes
  // every pixel: no pixel needs to be read (reading would map the page's
  // memory twice, once to read and once to write).
  if (page.blank() && c == 0) return;
  bool changed = page.blank();
  page.mark_drawn();
  // Each row: a pixel in the high half of its byte on the left, whole bytes
  // of two pixels, a pixel in the low half of its byte on the right.
  const int whole_first = (left + 1) / 2, whole_end = (right + 1) / 2;   // bytes [first, end)
  const auto pair = static_cast<std::uint8_t>(c | c << 4);
  for (int y = top; y <= bottom; ++y) {
    std::uint8_t* row = page.data() + static_cast<std::size_t>(y) * PACKED_ROW;
    if (left & 1) {
      std::uint8_t& b = row[left / 2];
      changed = changed || (b >> 4) != c;
      b = static_cast<std::uint8_t>((b & 0x0F) | c << 4);
    }
    if (!(right & 1)) {
      std::uint8_t& b = row[right / 2];
      changed = changed || (b & 0x0F) != c;
      b = static_cast<std::uint8_t>((b & 0xF0) | c);
    }
    if (whole_end > whole_first) {
      std::uint8_t* first = row + whole_first;
      const auto n = static_cast<std::size_t>(whole_end - whole_first);
      // (The bytes are all the pair when the first is and every byte equals
      // the next one: memcmp is much faster than a loop over them.)
      if (!changed) changed = *first != pair || std::memcmp(first, first + 1, n - 1) != 0;
      std::memset(first, pair, n);
    }
  }
  if (changed) touch_page(active_);
}

void Screen::clear_page() {
  auto& page = pages_[active_];
  if (page.blank()) return;
  // All zero when the first pixel is 0 and every pixel equals the next one
  // (memcmp is much faster than a loop over 256,000 pixels).
  const std::uint8_t* p = page.data();
  const bool clear = p[0] == 0 && std::memcmp(p, p + 1, PACKED_PAGE - 1) == 0;
  page.clear();
  if (!clear) touch_page(active_);
}

std::uint8_t Screen::pixel(int page, int x, int y) const {
  if (page < 0 || page > 1 || x < 0 || x >= GRAPHIC_WIDTH || y < 0 || y >= GRAPHIC_HEIGHT) return 0;
  const std::uint8_t b = pages_[page].data()[static_cast<std::size_t>(y) * PACKED_ROW + static_cast<std::size_t>(x / 2)];
  return (x & 1) ? b >> 4 : b & 0x0F;
}

// -- palette --------------------------------------------------------------------

// An index outside 0-15 is ignored.
void Screen::set_palette(int index, int green, int red, int blue) {
  if (index < 0 || index > 15) return;
  const PaletteEntry entry{static_cast<std::uint8_t>(std::clamp(green, 0, 15)),
                           static_cast<std::uint8_t>(std::clamp(red, 0, 15)),
                           static_cast<std::uint8_t>(std::clamp(blue, 0, 15))};
  PaletteEntry& old = palette_[index];
  if (old.green != entry.green || old.red != entry.red || old.blue != entry.blue) {
    old = entry;
    ++version_;
  }
}

PaletteEntry Screen::palette(int index) const {
  if (index < 0 || index > 15) return {};
  return palette_[index];
}

// Colour number bits: 1 blue, 2 red, 4 green.
void Screen::reset_palette() {
  for (int i = 0; i < 16; ++i) {
    if (i == 8) {
      set_palette(8, 7, 7, 7);
      continue;
    }
    const int bits = i & 7;
    const int level = i < 8 ? 15 : 10;
    set_palette(i, (bits & 4) ? level : 0, (bits & 2) ? level : 0, (bits & 1) ? level : 0);
  }
}

}  // namespace zolt
