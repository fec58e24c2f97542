// The bands of the picture as the terminal's image sequences: sixel through
// libsixel, the kitty graphics protocol's raw pixels through zlib.
#pragma once

#include <cstdint>
#include <string>

#include "platform/picture/compose.h"

namespace zolt::terminal {

// The picture as it is composed (picture::Composer::dots): 640 x 400 dots,
// each 0x00RRGGBB, row after row.
using Dots = const std::uint32_t*;

// A rectangle of the picture (in its own dots), scaled by a whole number
// and drawn with its top left corner at (x, y) of the terminal's pixels.
struct Band {
  picture::DotRect dots;
  int scale = 1;
  int x = 0, y = 0;
};

// Where a sixel image is drawn: at the text cursor (sixel scrolling mode,
// the terminals' own default), or from the terminal's corner (sixel display
// mode, DECSDM set: nothing scrolls, whatever reaches the last text row).
enum class SixelPlace : std::uint8_t { cursor, corner };

// One band as sixel images (more than one when its colours do not fit
// max_colours registers; 0: no limit). At the cursor, the cursor is placed
// at the cell (cell_w x cell_h pixels) that holds the band's corner, and the
// image starts at the cell's corner; from the corner, the sixel rows above
// the band and the columns to its left are skipped, and the image starts at
// the top of the band's first sixel row (six pixels). Either way the
// image's pixels that are not the band's are left as they are.
std::string sixel_band(Dots picture, const Band& band, int max_colours, SixelPlace place, int cell_w, int cell_h);

// One band as a kitty graphics image of id (and placement 1) at its place,
// the cursor left where it is; cell_w x cell_h the terminal's cell.
std::string kitty_band(Dots picture, const Band& band, int cell_w, int cell_h, unsigned id);
// The end of an image (and its data) that a newer one covers.
std::string kitty_delete(unsigned id);
// Every image gone.
std::string kitty_delete_all();

}  // namespace zolt::terminal
