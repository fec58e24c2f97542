#include "platform/terminal/terminal_image.h"

namespace zolt::terminal {

ImageGeometry image_geometry(const GraphicsPlan& plan, int cols, int rows, int colour_registers) {
  ImageGeometry g;
  g.kind = plan.kind;
  g.scale = plan.scale;
  g.cell_w = plan.cell_w;
  g.cell_h = plan.cell_h;
  g.x = picture_left(cols, plan.cell_w, plan.scale);
  g.y = picture_top(rows, plan.cell_h, plan.scale);
  g.colour_registers = colour_registers;
  g.rows = rows;
  return g;
}

// Sixel scrolling mode (DECSDM reset), the terminals' default: images at the
// cursor; the picture sets display mode only around the images that reach
// the last text row (terminal_picture.cpp), and the end resets it.
const char* image_mode_on(Graphics kind) { return kind == Graphics::sixel ? "\x1b[?80l" : ""; }
const char* image_mode_off(Graphics kind) { return kind == Graphics::sixel ? "\x1b[?80l" : ""; }

}  // namespace zolt::terminal
