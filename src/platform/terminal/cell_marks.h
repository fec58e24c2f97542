// The character that stands for a blank text cell whose 8 x 16 pixels are
// not all of one colour, in the terminal's cell picture (where the terminal
// shows no images).
//
// The cell is drawn in its two main colours: the most frequent one as
// background, and the mark colour for the character's shape. Every other
// pixel counts as the nearer of the two. The character is the one whose
// shape best matches the pixels, among characters that draw alike in common
// fonts: the half blocks, the one-eighth blocks at the four edges
// (▔ ▁ ▏ ▕, so that a line of 1 or 2 pixels at a cell's edge stays a thin
// line at that edge), the quadrants, and Braille only where none of them
// comes near (a thin diagonal).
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

// The colour numbers (0-15) of a cell and of the pixels around it. A side
// without a neighbour (the screen's edge) repeats the cell's own edge.
struct CellSurroundings {
  std::array<std::uint8_t, MARK_CELL_W * MARK_CELL_H> pixels{};   // row after row
  std::array<std::uint8_t, MARK_CELL_W> above{}, below{};         // the rows next to the cell
  std::array<std::uint8_t, MARK_CELL_W> above2{}, below2{};       // and the ones beyond those
  std::array<std::uint8_t, MARK_CELL_H> left{}, right{};          // the columns next to it
  std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * MARK_CELL_W + x)]; }
};

// The palette as 0-255 components, for the distance between colours.
using MarkPalette = std::array<std::array<std::uint8_t, 3>, 16>;

struct CellMark {
  std::uint32_t code_point = 0;   // 0: no character, the cell shows back alone
  int fore = 0, back = 0;         // colour numbers of the shape and of the rest
  friend bool operator==(const CellMark&, const CellMark&) = default;
};

// The mark for a cell. Rules beyond the best shape:
// - An edge pixel row that only continues the area of the neighbouring cell
//   (the row beyond it is of the same colour for at least two rows, and the
//   cell's next row is not) is no reason for a mark: a fill that ends one
//   pixel into the next text row, as the viewer's, leaves that row clean.
// - When two mark colours fit equally well, one that a shape fits rather
//   than Braille; then the one that occurs less often
//   around the cell wins: that is the frame (a thin line), while the other
//   continues as an area that the neighbouring cells show anyway.
// - Braille is taken only when the best shape misplaces more than half of
//   the mark's pixels; a missing stretch of a thin edge line counts half.
CellMark match_cell_mark(const CellSurroundings& cell, const MarkPalette& palette);

// Whether terminals may draw a mark two columns wide (East Asian ambiguous
// width: the half blocks other than ▐ and the one-eighth blocks).
bool mark_is_ambiguous(std::uint32_t code_point);

}  // namespace zolt::terminal
