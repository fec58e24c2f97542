#include "platform/terminal/cell_marks.h"

#include <algorithm>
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

// The four sides of a cell: for each position along a side, the pixel at
// depth d from that side, and the neighbour's pixels beyond it.
enum class Side : std::uint8_t { top, bottom, left, right };
constexpr Side SIDES[] = {Side::top, Side::bottom, Side::left, Side::right};

constexpr int side_length(Side s) { return s == Side::top || s == Side::bottom ? W : H; }

// (x, y) of the pixel at position i along side s, depth d inward.
constexpr int side_x(Side s, int i, int d) { return s == Side::left ? d : s == Side::right ? W - 1 - d : i; }
constexpr int side_y(Side s, int i, int d) { return s == Side::top ? d : s == Side::bottom ? H - 1 - d : i; }

std::uint8_t neighbour(const CellSurroundings& cell, Side s, int i, bool beyond) {
  const auto k = static_cast<std::size_t>(i);
  switch (s) {
    case Side::top: return beyond ? cell.above2[k] : cell.above[k];
    case Side::bottom: return beyond ? cell.below2[k] : cell.below[k];
    case Side::left: return beyond ? cell.left2[k] : cell.left[k];
    case Side::right: return beyond ? cell.right2[k] : cell.right[k];
  }
  return NO_NEIGHBOUR;
}

// The pixel of the neighbouring cells just past the end of side s (before
// position 0 when first, after its last otherwise): beside the corner pixel.
std::uint8_t past_corner(const CellSurroundings& cell, Side s, bool first) {
  switch (s) {
    case Side::top: return first ? cell.left[0] : cell.right[0];
    case Side::bottom: return first ? cell.left[H - 1] : cell.right[H - 1];
    case Side::left: return first ? cell.above[0] : cell.below[0];
    case Side::right: return first ? cell.above[W - 1] : cell.below[W - 1];
  }
  return NO_NEIGHBOUR;
}

// Edge pixels that continue the neighbour's area (see the header): ignored.
// An area, not a line: the edge pixels of its colour that the neighbour
// continues for two pixels form a stretch of two or more along the side
// (the neighbouring cells past a corner count), so that a 1-pixel line that
// comes in from the neighbour and ends here stays.
void ignore_spilled(const CellSurroundings& cell, std::array<std::uint8_t, W * H>& pixels) {
  for (Side s : SIDES) {
    const int n = side_length(s);
    const auto at = [&](int i, int d) { return cell.pixel(side_x(s, i, d), side_y(s, i, d)); };
    const auto continued = [&](int i) {   // the colour the neighbour continues at i, or NO_NEIGHBOUR
      const std::uint8_t c = neighbour(cell, s, i, false);
      return c != NO_NEIGHBOUR && neighbour(cell, s, i, true) == c && at(i, 0) == c ? c : NO_NEIGHBOUR;
    };
    std::uint8_t along[H];
    for (int i = 0; i < n; ++i) along[i] = continued(i);
    for (int i = 0; i < n; ++i) {
      const std::uint8_t c = along[i];
      if (c == NO_NEIGHBOUR) continue;
      const bool before = i == 0 ? past_corner(cell, s, true) == c : along[i - 1] == c;
      const bool after = i == n - 1 ? past_corner(cell, s, false) == c : along[i + 1] == c;
      if (!before && !after) continue;   // a line's end
      int depth = 0;
      while (depth < 2 && at(i, depth) == c) ++depth;
      if (at(i, depth) == c) continue;   // not the area's end: it goes on inward
      for (int d = 0; d < depth; ++d)
        pixels[static_cast<std::size_t>(side_y(s, i, d) * W + side_x(s, i, d))] = IGNORED;
    }
  }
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

// -- frame cells (see the header) --------------------------------------------

constexpr int RIM = 3;   // how far from an edge a frame's line may lie
constexpr std::uint32_t DOUBLE_VERTICAL = 0x2551;   // ║

bool in_rim(int x, int y) { return x < RIM || x >= W - RIM || y < RIM || y >= H - RIM; }

// Whether every mark pixel (anything but the background and the ignored
// pixels) lies in the rim on a straight run of its colour, two pixels long
// or more, that reaches the side of the cell and goes on in the neighbour
// there: pieces of lines that go on into the neighbouring cells.
bool is_frame_cell(const CellSurroundings& cell, const std::array<std::uint8_t, W * H>& pixels, int back) {
  const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>(y * W + x)]; };
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const std::uint8_t c = at(x, y);
      if (c == back || c == IGNORED) continue;
      if (!in_rim(x, y)) return false;
      int l = x, r = x, t = y, b = y;
      while (l > 0 && at(l - 1, y) == c) --l;
      while (r < W - 1 && at(r + 1, y) == c) ++r;
      while (t > 0 && at(x, t - 1) == c) --t;
      while (b < H - 1 && at(x, b + 1) == c) ++b;
      const auto yi = static_cast<std::size_t>(y), xi = static_cast<std::size_t>(x);
      const bool across = r > l && ((l == 0 && cell.left[yi] == c) || (r == W - 1 && cell.right[yi] == c));
      const bool down = b > t && ((t == 0 && cell.above[xi] == c) || (b == H - 1 && cell.below[xi] == c));
      if (!across && !down) return false;
    }
  }
  return true;
}

// How much of a side a line of the mark pixels m covers, 0-160: per position
// along the side 10 when m holds the pixel at the edge or the one next to it,
// 9 when only the one two pixels in, scaled to 16 positions.
int coverage(Mask m, Side s) {
  int score = 0;
  for (int i = 0; i < side_length(s); ++i) {
    int found = 0;
    for (int d = RIM - 1; d >= 0; --d)
      if (m.has(side_x(s, i, d), side_y(s, i, d))) found = d <= 1 ? 10 : 9;
    score += found;
  }
  return score * H / side_length(s);
}
constexpr int MAX_COVERAGE = 10 * H;

constexpr std::uint32_t EIGHTH_BLOCK[] = {0x2594, 0x2581, 0x258F, 0x2595};   // by Side

}  // namespace

CellMark match_cell_mark(const CellSurroundings& cell, const MarkPalette& palette) {
  std::array<std::uint8_t, W * H> pixels = cell.pixels;
  ignore_spilled(cell, pixels);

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
  // The mark's pixels for a colour: that colour, and every other one nearer
  // to it than to the background.
  const auto mark_of = [&](int colour) {
    Mask b;
    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        const std::uint8_t p = pixels[static_cast<std::size_t>(y * W + x)];
        if (p == IGNORED || p == back) continue;
        if (p == colour || distance(palette, p, colour) < distance(palette, p, back)) b.set(x, y);
      }
    }
    return b;
  };

  if (is_frame_cell(cell, pixels, back)) {
    // The line that covers the most of its side; two vertical lines of one
    // colour (more than half of each side) before any single one; ties to
    // the colour less often around the cell (the frame, not the area beyond
    // it), then to the one further from the background.
    CellMark chosen{0, back, back};
    int chosen_rank = 0, chosen_score = 0;
    for (int colour = 0; colour < 16; ++colour) {
      if (colour == back || count[colour] == 0) continue;
      Mask b;   // a line is of one colour
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
          if (pixels[static_cast<std::size_t>(y * W + x)] == colour) b.set(x, y);
      int cover[4];
      for (Side s : SIDES) cover[static_cast<int>(s)] = coverage(b, s);
      const auto offer = [&](int rank, int score, std::uint32_t code_point) {
        bool better = rank > chosen_rank || (rank == chosen_rank && score > chosen_score);
        if (!better && rank == chosen_rank && score == chosen_score && chosen.code_point != 0) {
          const int a = around(colour), a_chosen = around(chosen.fore);
          better = a != a_chosen ? a < a_chosen : distance(palette, colour, back) > distance(palette, chosen.fore, back);
        }
        if (!better) return;
        chosen = CellMark{code_point, colour, back};
        chosen_rank = rank;
        chosen_score = score;
      };
      const int left = cover[static_cast<int>(Side::left)], right = cover[static_cast<int>(Side::right)];
      if (2 * left > MAX_COVERAGE && 2 * right > MAX_COVERAGE) offer(2, std::min(left, right), DOUBLE_VERTICAL);
      for (Side s : SIDES) {
        const int c = cover[static_cast<int>(s)];
        if (2 * c > MAX_COVERAGE) offer(1, c, EIGHTH_BLOCK[static_cast<int>(s)]);
      }
    }
    return chosen;
  }

  Candidate best;
  for (int colour = 0; colour < 16; ++colour) {
    if (colour == back || count[colour] == 0) continue;
    const Mask b = mark_of(colour);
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
  return cp == 0x2580 || cp == 0x2581 || cp == 0x2584 || cp == 0x258F || cp == 0x2594 || cp == 0x2595 ||
         cp == DOUBLE_VERTICAL;
}

}  // namespace zolt::terminal
