// The colour scheme that follows the screen mode setting.
#include "menu/ui/colours.h"

#include "menu/model/menu_state.h"

namespace zolt {

void set_colour_scheme(MenuState& state, int monochrome) {
  ColourScheme& c = state.colours;
  if (monochrome == 0) {
    c.colour_list = 0;
    c.colour_title = 2;
    c.colour_emphasis = 3;
    c.colour_guide = 6;
    c.colour_clock = 0;
    c.colour_viewer_back = 8;
    c.colour_screen_back = 13;
  } else {
    c.colour_list = 5;
    c.colour_title = 7;
    c.colour_emphasis = 7;
    c.colour_guide = 7;
    c.colour_clock = 7;
    c.colour_viewer_back = 1;
    c.colour_screen_back = 1;
  }
}

}  // namespace zolt
