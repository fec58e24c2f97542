#include "platform/terminal/cell_marks.h"

#include <bit>

namespace zolt::terminal {
namespace {

constexpr int W = MARK_CELL_W, H = MARK_CELL_H;
constexpr std::uint8_t IGNORED = 0xFF;   // a pixel that stands for no colour (a spilled row)

// 128 pixels, one bit each: rows 0-7 in lo, rows 8-15 in hi, bit 8 y + x.
struct Mask {
  std::uint64_t lo = 0, hi = 0;
  void set(int x, int y) { (y < 8 ? lo : hi) |= std::uint64_t{1} << ((y % 8) * 8 + x); }
  bool has(int x, int y) const { return ((y < 8 ? lo : hi) >> ((y % 8) * 8 + x)) & 1; }
  int count() const { return std::popcount(lo) + std::popcount(hi); }
  Mask operator&(Mask o) const { return {lo & o.lo, hi & o.hi}; }
  Mask operator^(Mask o) const { return {lo ^ o.lo, hi ^ o.hi}; }
  Mask operator~() const { return {~lo, ~hi}; }
};

constexpr Mask rect(int x0, int y0, int x1, int y1) {   // inclusive
  Mask m;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) (y < 8 ? m.lo : m.hi) |= std::uint64_t{1} << ((y % 8) * 8 + x);
  return m;
}

// Shapes matched pixel for pixel. The left half is ▐ with its colours
// exchanged (▌ is of ambiguous width; ▐ is not), so it is no entry here.
struct ExactShape {
  Mask mask;
  std::uint32_t code_point;
};
constexpr Mask UL = rect(0, 0, 3, 7), UR = rect(4, 0, 7, 7), LL = rect(0, 8, 3, 15), LR = rect(4, 8, 7, 15);
constexpr Mask operator|(Mask a, Mask b) { return {a.lo | b.lo, a.hi | b.hi}; }
constexpr ExactShape EXACT[] = {
    {UL | UR, 0x2580},      {LL | LR, 0x2584},      {UR | LR, 0x2590},      {UL, 0x2598},
    {UR, 0x259D},           {LL, 0x2596},           {LR, 0x2597},           {UL | LR, 0x259A},
    {UR | LL, 0x259E},      {UL | UR | LL, 0x259B}, {UL | UR | LR, 0x259C}, {UL | LL | LR, 0x2599},
    {UR | LL | LR, 0x259F},
};
constexpr std::uint32_t LEFT_HALF_BY_RIGHT = 0x2590;

// The one-eighth blocks: a line in the two pixel rows (or columns) at an
// edge, one pixel or two thick.
struct ThinShape {
  bool horizontal;
  int first;   // the first of the band's two rows (columns)
  std::uint32_t code_point;
};
constexpr ThinShape THIN[] = {{true, 0, 0x2594}, {true, H - 2, 0x2581}, {false, 0, 0x258F}, {false, W - 2, 0x2595}};

int distance(const MarkPalette& palette, int a, int b) {
  int d = 0;
  for (int i = 0; i < 3; ++i) {
    const int c = palette[static_cast<std::size_t>(a)][static_cast<std::size_t>(i)] -
                  palette[static_cast<std::size_t>(b)][static_cast<std::size_t>(i)];
    d += c * c;
  }
  return d;
}

template <std::size_t N>
bool all_of(const std::array<std::uint8_t, N>& row, std::uint8_t colour) {
  for (std::uint8_t c : row)
    if (c != colour) return false;
  return true;
}

// An edge row that continues the neighbour's area (see the header): its
// pixels are ignored.
void ignore_spilled_rows(const CellSurroundings& cell, std::array<std::uint8_t, W * H>& pixels) {
  const auto row_all = [&](int y, std::uint8_t colour) {
    for (int x = 0; x < W; ++x)
      if (cell.pixel(x, y) != colour) return false;
    return true;
  };
  const std::uint8_t top = cell.pixel(0, 0), bottom = cell.pixel(0, H - 1);
  if (row_all(0, top) && !row_all(1, top) && all_of(cell.above, top) && all_of(cell.above2, top))
    for (int x = 0; x < W; ++x) pixels[static_cast<std::size_t>(x)] = IGNORED;
  if (row_all(H - 1, bottom) && !row_all(H - 2, bottom) && all_of(cell.below, bottom) && all_of(cell.below2, bottom))
    for (int x = 0; x < W; ++x) pixels[static_cast<std::size_t>((H - 1) * W + x)] = IGNORED;
}

// Twice the error of drawing the mark pixels b as a thin shape.
int thin_error2(const ThinShape& s, Mask b) {
  const Mask band = s.horizontal ? rect(0, s.first, W - 1, s.first + 1) : rect(s.first, 0, s.first + 1, H - 1);
  int error2 = 2 * (b & ~band).count();
  const int along = s.horizontal ? W : H;
  for (int i = 0; i < along; ++i) {
    const bool line = s.horizontal ? (b.has(i, s.first) || b.has(i, s.first + 1))
                                   : (b.has(s.first, i) || b.has(s.first + 1, i));
    if (!line) error2 += 1;   // a missing stretch of the line counts half
  }
  return error2;
}

struct Candidate {
  int colour = -1;
  int error2 = 0;            // twice the pixels misplaced
  int mark_pixels = 0;
  std::uint32_t code_point = 0;   // 0: blank (the shape that draws nothing)
  bool swapped = false;      // the shape's colours exchanged (▐ for the left half)
  Mask mask;
};

}  // namespace

CellMark match_cell_mark(const CellSurroundings& cell, const MarkPalette& palette) {
  std::array<std::uint8_t, W * H> pixels = cell.pixels;
  ignore_spilled_rows(cell, pixels);

  int count[16] = {};
  for (std::uint8_t p : pixels)
    if (p != IGNORED) ++count[p & 15];
  // The background: the most frequent colour; on a tie the centre pixel's,
  // then the lower number.
  int back = cell.pixel(W / 2, H / 2) & 15;
  for (int c = 0; c < 16; ++c)
    if (count[c] > count[back]) back = c;
  int colours = 0;
  for (int c = 0; c < 16; ++c) colours += count[c] > 0 ? 1 : 0;
  if (colours <= 1) return CellMark{0, back, back};

  const auto around = [&](int colour) {
    int n = 0;
    for (std::uint8_t c : cell.above) n += c == colour;
    for (std::uint8_t c : cell.below) n += c == colour;
    for (std::uint8_t c : cell.left) n += c == colour;
    for (std::uint8_t c : cell.right) n += c == colour;
    return n;
  };

  Candidate best;
  for (int colour = 0; colour < 16; ++colour) {
    if (colour == back || count[colour] == 0) continue;
    // The mark's pixels: this colour, and every other one nearer to it than
    // to the background.
    Mask b;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const std::uint8_t p = pixels[static_cast<std::size_t>(y * W + x)];
        if (p == IGNORED || p == back) continue;
        if (p == colour || distance(palette, p, colour) < distance(palette, p, back)) b.set(x, y);
      }
    }
    Candidate c{colour, 2 * b.count(), b.count(), 0, false, b};
    const auto consider = [&](int error2, std::uint32_t code_point, bool swapped) {
      if (error2 < c.error2) {
        c.error2 = error2;
        c.code_point = code_point;
        c.swapped = swapped;
      }
    };
    for (const ThinShape& s : THIN) consider(thin_error2(s, b), s.code_point, false);
    for (const ExactShape& s : EXACT) {
      consider(2 * (s.mask ^ b).count(), s.code_point, false);
      if (s.code_point == LEFT_HALF_BY_RIGHT) consider(2 * ((~s.mask) ^ b).count(), s.code_point, true);
    }
    // The least error wins; on a tie a shape rather than Braille, then the
    // colour less often around the cell (the frame).
    const auto braille = [](const Candidate& k) { return k.error2 > k.mark_pixels; };
    bool better = best.colour < 0 || c.error2 < best.error2;
    if (!better && c.error2 == best.error2) {
      better = braille(c) != braille(best) ? !braille(c) : around(colour) < around(best.colour);
    }
    if (better) best = c;
  }

  // Nothing comes near (the best shape misplaces more than half of the
  // mark's pixels): Braille, a dot for every 4 x 4 block that holds any.
  if (best.error2 > best.mark_pixels) {
    static constexpr std::uint8_t DOT[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    std::uint8_t dots = 0;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x)
        if (best.mask.has(x, y)) dots |= DOT[y / 4][x / 4];
    return CellMark{0x2800u + dots, best.colour, back};
  }
  if (best.swapped) return CellMark{best.code_point, back, best.colour};
  return CellMark{best.code_point, best.colour, back};
}

bool mark_is_ambiguous(std::uint32_t cp) {
  return cp == 0x2580 || cp == 0x2581 || cp == 0x2584 || cp == 0x258F || cp == 0x2594 || cp == 0x2595;
}

}  // namespace zolt::terminal
