#include "platform/terminal/terminal_image.h"

namespace zolt::terminal {

ImageGeometry image_geometry(const GraphicsPlan& plan, int cols, int rows, int colour_registers) {
  ImageGeometry g;
  g.kind = plan.kind;
  g.scale = plan.scale;
  g.cell_w = plan.cell_w;
  g.cell_h = plan.cell_h;
  const int left = cols > TEXT_COLS ? (cols - TEXT_COLS) / 2 : 0;
  const int top = rows > TEXT_ROWS ? (rows - TEXT_ROWS) / 2 : 0;
  g.x = left * plan.cell_w + (TEXT_COLS * plan.cell_w - GRAPHIC_WIDTH * plan.scale) / 2;
  g.y = top * plan.cell_h + (TEXT_ROWS * plan.cell_h - GRAPHIC_HEIGHT * plan.scale) / 2;
  // On the top of a sixel row (six pixels): a band's first sixel row then
  // holds nothing above the picture.
  g.y -= g.y % 6;
  g.colour_registers = colour_registers;
  return g;
}

const char* image_mode_on(Graphics kind) { return kind == Graphics::sixel ? "\x1b[?80h" : ""; }
const char* image_mode_off(Graphics kind) { return kind == Graphics::sixel ? "\x1b[?80l" : ""; }

}  // namespace zolt::terminal
