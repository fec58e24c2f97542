// The character that stands for a blank text cell whose 8 x 16 pixels are
// not all of one colour, in the terminal's cell picture (where the terminal
// shows no images).
//
// The cell is drawn in two colours: a background, and the mark colour for
// the character's shape. Characters that draw alike in common fonts (GNU
// Unifont, DejaVu Sans Mono) are used: the one-eighth blocks at the four
// edges (▔ ▁ ▏ ▕), the double vertical line ║, the half blocks, the
// quadrants, and Braille only where none of them comes near (a thin
// diagonal, a speck).
//
// Two kinds of cell are told apart:
// - A frame cell, whose marks are pieces of straight lines within three
//   pixels of the cell's edges that run on into a neighbouring cell (the
//   frames and shadows of boxes, their corners, two frames side by side):
//   it shows the line that covers the most of its edge, in that line's
//   colour, as the eighth block at that edge (a line two pixels in still
//   counts, a little less than one at the edge or next to it); two vertical
//   lines as ║; nothing when no line covers more than half of its edge (a
//   corner's short stubs). Never Braille: the main screen's boxes keep thin
//   frames and show no dots.
// - Any other cell: the background is the most frequent colour, the mark
//   colour and shape those that misplace the fewest pixels (every other
//   colour counting as the nearer of the two); one-eighth blocks for 1- or
//   2-pixel lines at an edge, the half blocks, the quadrants, and Braille
//   when the best shape misplaces more than half of the mark's pixels.
//
// The matcher is our own rather than libchafa's: chafa matches 8 x 8 symbol
// bitmaps (a 1-pixel line in a 16-pixel cell has no exact shape there),
// cannot take the rules below about the neighbouring cells, and would bring
// GLib into the statically linked menu program.
#pragma once

#include <array>
#include <cstdint>

namespace zolt::terminal {

inline constexpr int MARK_CELL_W = 8, MARK_CELL_H = 16;

// Where a cell has no neighbour (beyond the screen's edge).
inline constexpr std::uint8_t NO_NEIGHBOUR = 16;

// The colour numbers (0-15) of a cell and of the pixels around it
// (NO_NEIGHBOUR beyond the screen's edge).
struct CellSurroundings {
  std::array<std::uint8_t, MARK_CELL_W * MARK_CELL_H> pixels{};   // row after row
  std::array<std::uint8_t, MARK_CELL_W> above{}, below{};         // the rows next to the cell
  std::array<std::uint8_t, MARK_CELL_W> above2{}, below2{};       // and the ones beyond those
  std::array<std::uint8_t, MARK_CELL_H> left{}, right{};          // the columns next to it
  std::array<std::uint8_t, MARK_CELL_H> left2{}, right2{};        // and the ones beyond those
  std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * MARK_CELL_W + x)]; }
};

// The palette as 0-255 components, for the distance between colours.
using MarkPalette = std::array<std::array<std::uint8_t, 3>, 16>;

struct CellMark {
  std::uint32_t code_point = 0;   // 0: no character, the cell shows back alone
  int fore = 0, back = 0;         // colour numbers of the shape and of the rest
  friend bool operator==(const CellMark&, const CellMark&) = default;
};

// The mark for a cell. Rules beyond those above:
// - Pixels at an edge that only continue the area of the neighbouring cell
//   (one or two deep, where the neighbour is of their colour for two pixels
//   and the cell's next pixel inward is not) are no reason for a mark: a
//   fill that ends a pixel or two into the next cell, as the viewer's and
//   the boxes' do, leaves that cell clean.
// - When two mark colours fit equally well, one that a shape fits rather
//   than Braille; then the one that occurs less often around the cell wins:
//   that is the frame (a thin line), while the other continues as an area
//   that the neighbouring cells show anyway.
CellMark match_cell_mark(const CellSurroundings& cell, const MarkPalette& palette);

// Whether terminals may draw a mark two columns wide (East Asian ambiguous
// width: the half blocks other than ▐, the one-eighth blocks and ║).
bool mark_is_ambiguous(std::uint32_t code_point);

}  // namespace zolt::terminal
