// What the terminal front end writes: the screen model as terminal cells,
// and the bytes that turn one frame into the next.
//
// The renderer is a pure function from (the frame the terminal shows, the
// frame to show) to bytes, so that it can be tested through a terminal
// emulator and benchmarked.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace zolt::terminal {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// One text cell as the terminal shows it: the character (one half of a
// double-byte one), its text colour 0-7 and the background from the shown
// graphic page through the palette.
//
// A cell with a character takes the colour of its centre pixel as
// background. A cell without one whose 8 x 16 pixels are all of one colour
// shows that colour. A blank cell of several colours shows the mark that
// cell_marks.h chooses for its pixels, in its two main colours.
struct FrameCell {
  std::uint8_t byte = ' ';
  std::uint8_t colour = 7;
  CellPart part = CellPart::single;
  Rgb back{};
  std::uint32_t mark = 0;   // the mark's code point; 0 = none
  Rgb mark_rgb{};
  friend bool operator==(const FrameCell&, const FrameCell&) = default;
};

enum class CursorShape : std::uint8_t { underline, block };

struct Frame {
  std::array<FrameCell, TEXT_ROWS * TEXT_COLS> cells{};
  Rgb surround{};   // the cells around the screen in a larger terminal: the colour along the picture's edge
  bool cursor_shown = false;
  int cursor_row = 1, cursor_col = 1;
  CursorShape cursor_shape = CursorShape::underline;

  const FrameCell& at(int row, int col) const { return cells[(row - 1) * TEXT_COLS + (col - 1)]; }
  FrameCell& at(int row, int col) { return cells[(row - 1) * TEXT_COLS + (col - 1)]; }
};

// The screen model as terminal cells. A cursor of 8 scan lines or more is a
// block (the overwrite shape 0-15), a shorter one an underline (the insert
// shape 13-15).
Frame capture_frame(const Screen& screen);

// The eight digital text colours at full level.
Rgb text_rgb(int colour);
// A palette entry (components 0-15) in 0-255.
Rgb palette_rgb(PaletteEntry entry);

enum class ColourDepth : std::uint8_t { direct, indexed256 };
// 24-bit colour when COLORTERM announces it ("truecolor" or "24bit"), else
// 256 colours.
ColourDepth colour_depth_from(const char* colorterm);

// The state of the terminal between frames, kept by the caller: the frame it
// shows and the colours of its pen.
inline constexpr int PEN_FG_RGB = -2;
struct TerminalState {
  Frame frame{};
  bool known = false;          // false: nothing known, repaint everything
  int pen_fg = -1;             // last foreground colour written (text colour 0-7), -1 unknown,
                               // PEN_FG_RGB: the colour of a mark, pen_fg_rgb
  Rgb pen_fg_rgb{};
  bool pen_bg_known = false;
  Rgb pen_bg{};
  // Where the screen's first cell is in the terminal, minus one: the screen
  // centred in a larger terminal. Set by the caller; a change needs a
  // repaint (known = false).
  int origin_row = 0, origin_col = 0;
};

// The bytes that change what the terminal shows (described by state) into
// next; state becomes next. A full repaint erases the whole terminal in the
// colour around the screen first. Only changed cells are written, a double-byte
// character as a whole. A double-byte character always takes exactly two
// columns: one that terminals may draw one column wide (anything outside the
// East Asian wide ranges, such as ☆ → × ○ ― and the box-drawing and Greek
// letters) is written over two blanks and the next cell is placed
// explicitly.
std::string render_frame(TerminalState& state, const Frame& next, ColourDepth depth);

// Entering and leaving the full screen: alternate screen, no automatic
// wrap, hidden cursor -- and all of it undone. (The key reports asked for
// meanwhile are key_modes.h's.)
std::string_view enter_full_screen_sequence();
std::string_view leave_full_screen_sequence();

// The notice shown instead of the menu while the terminal is smaller than
// 80 x 25 (cols x rows as it is now); inside tmux (in_tmux) a terminal one
// row short is told how to make room for the status line.
std::string size_notice(int cols, int rows, bool in_tmux = false);

// The colour around the screen in a larger terminal (Frame::surround).
Rgb surround_rgb(const Screen& screen);
// The bytes that erase the whole terminal in a colour (the default pen
// otherwise) and hide the cursor.
std::string erase_in(Rgb colour, ColourDepth depth);

// Where the screen's first cell goes in a terminal of cols x rows: centred
// (row and column offsets, 0 when the terminal is not larger).
int origin_for(int terminal_size, int screen_size);

// Console text (outside the full screen) for the terminal, through the one
// filter of console_text.h: control bytes shown visibly ("^[", "^G"), line
// ends kept, then UTF-8 (or Shift-JIS when as_sjis).
std::string console_text(std::string_view sjis, bool as_sjis = false);

}  // namespace zolt::terminal
