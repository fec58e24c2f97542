// The screen as an image in a terminal that can show one (sixel, kitty
// graphics): the window's own composition of the picture, sent by the bands
// that changed. The terminal front end uses it through this interface; the
// program that wants it (the menu) links the implementation
// (platform/terminal_image) and hands its maker to the front end, so that
// no other program links the fonts and the encoders.
#pragma once

#include <memory>
#include <string>

#include "platform/screen.h"
#include "platform/terminal/terminal_query.h"

namespace zolt::terminal {

// Where and how the picture is shown, in the terminal's pixels.
struct ImageGeometry {
  Graphics kind = Graphics::none;
  int scale = 1;
  int cell_w = 8, cell_h = 16;
  int x = 0, y = 0;            // the picture's top left corner, from the terminal's
  int colour_registers = 0;    // sixel: how many colours one image may use (0: not told)
  int rows = TEXT_ROWS;        // the terminal's rows
};

// The picture's place in a terminal of cols x rows cells: the 80 x 25 cells
// centred, the picture centred in them.
ImageGeometry image_geometry(const GraphicsPlan& plan, int cols, int rows, int colour_registers);

class TerminalImage {
 public:
  virtual ~TerminalImage() = default;
  // The bytes that bring the terminal's picture up to date with the screen
  // (cursor_on: the blink phase of a shown cursor); everything: the whole
  // picture, as after the terminal was erased.
  virtual std::string update(const Screen& screen, bool cursor_on, bool everything) = 0;
  // The bytes that take the picture away before the terminal is used
  // otherwise (an outside program, the end).
  virtual std::string clear() = 0;
};

// Makes the picture for a geometry; nullptr when it cannot be had (no fonts),
// and the terminal shows cells.
using TerminalImageMaker = std::unique_ptr<TerminalImage> (*)(const ImageGeometry& geometry);

// The modes the picture needs while it shows, and their end: sixel
// scrolling mode (images drawn at the cursor), which the picture leaves for
// display mode (from the terminal's corner, nothing scrolled) only around
// images that reach the last text row. Constants ("" for none), so that the
// signal handlers can write them too.
const char* image_mode_on(Graphics kind);
const char* image_mode_off(Graphics kind);

}  // namespace zolt::terminal
