// The bands of the picture as the terminal's image sequences: sixel through
// libsixel, the kitty graphics protocol's raw pixels through zlib.
#pragma once

#include <string>

#include "platform/picture/compose.h"

namespace zolt::terminal {

// A rectangle of the picture (in its own dots), scaled by a whole number
// and drawn with its top left corner at (x, y) of the terminal's pixels.
struct Band {
  picture::DotRect dots;
  int scale = 1;
  int x = 0, y = 0;
};

// One band as sixel images, each drawn from the terminal's corner (sixel
// display mode): the sixel rows above the band are skipped, and so are the
// columns to its left; the band is drawn from the top of its first sixel
// row (six pixels), the picture's rows above it in that sixel row sent
// again as they are. The picture's top must be on a sixel row (y % 6 == 0
// for the band at the picture's top). max_colours: how many colours one
// image may use (a band with more is sent in parts); 0: no limit.
std::string sixel_band(const picture::Picture& picture, const Band& band, int max_colours);

// One band as a kitty graphics image of id (and placement 1) at its place,
// the cursor left where it is; cell_w x cell_h the terminal's cell.
std::string kitty_band(const picture::Picture& picture, const Band& band, int cell_w, int cell_h, unsigned id);
// The end of an image (and its data) that a newer one covers.
std::string kitty_delete(unsigned id);
// Every image gone.
std::string kitty_delete_all();

}  // namespace zolt::terminal
