// What the terminal can show, asked at the start of the full screen: the
// primary device attributes (4 among them: sixel), the kitty graphics
// query, the cell size in pixels (CSI 16 t) or the text area's (CSI 14 t),
// and xterm's graphics limits (XTSMGRAPHICS: colour registers, the largest
// image). The device attributes come last: every terminal answers them, and
// in order, so their answer says that all answers are in.
//
// The replies are taken out of what the terminal sends before anything is
// decoded as keys: keys typed meanwhile stay, in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zolt::terminal {

// ZOLT_TERMINAL_GRAPHICS: auto (default), sixel, kitty, cells.
enum class GraphicsChoice : std::uint8_t { automatic, sixel, kitty, cells };
// The choice from the variable's value; known false (and automatic) for a
// value that is not one of them.
GraphicsChoice graphics_choice_from(const char* value, bool& known);

enum class Graphics : std::uint8_t { none, sixel, kitty };

struct TerminalReport {
  bool complete = false;       // the device attributes came: nothing more will
  bool sixel = false;          // attribute 4
  bool kitty = false;          // the graphics query was answered OK
  int cell_w = 0, cell_h = 0;  // CSI 16 t (0: not told)
  int text_w = 0, text_h = 0;  // CSI 14 t
  int colour_registers = 0;    // XTSMGRAPHICS (0: not told)
  int max_w = 0, max_h = 0;    // the largest sixel image (0: not told)
  bool xterm = false;          // XTVERSION names XTerm
};

// The query as sent.
std::string_view terminal_query();
// The query for the cell size alone (after a resize), the device
// attributes last.
std::string_view cell_size_query();

// Takes the complete replies out of input into report and moves every byte
// before them that is not a reply to keys. An unfinished sequence at the end
// stays in input (more may come); once no more will, the caller hands it to
// keys as typed.
void take_replies(std::string& input, TerminalReport& report, std::string& keys);

// How long the query waits for the device attributes: a terminal that
// answers nothing costs the menu's start no more than this.
inline constexpr int QUERY_TIMEOUT_MS = 150;

// What the picture will be: the kind (none: cells), the scale and, in
// pixels, the cell size the placement is made with.
struct GraphicsPlan {
  Graphics kind = Graphics::none;
  int scale = 0;
  int cell_w = 0, cell_h = 0;
};

// The plan for a terminal of cols x rows cells, from the choice and the
// report (and the window's size in pixels from the terminal driver, 0 when
// not known). The picture needs the 80 x 25 cells to cover 640 x 400
// pixels; it is scaled by the largest whole number that fits them (and the
// terminal's largest image). A kind asked for by name is taken without the
// terminal's word for it, with 8 x 16 cells when their size is not told.
//
// xterm (379, the version tried) draws a sixel row only when it begins no lower
// than the top of the last text row: at each graphics new line ("-") in
// display mode it ends the image once the text rows it would reach pass the
// index of the bottom margin (it counts the rows needed against the last
// row's number, one short), and in scrolling mode it scrolls the screen
// there instead. In 25 rows of 16 pixels that leaves the picture's last ten
// pixel rows (390-399) out, with no sequence that reaches them in place. So
// with xterm the picture's last sixel row must begin no lower than the top
// of the terminal's last row: 80 x 25 cells of 17 pixels or more hold it
// (with 16 pixels it takes a 26th row); else a smaller scale, else cells.
GraphicsPlan plan_graphics(GraphicsChoice choice, const TerminalReport& report, int cols, int rows, int window_w,
                           int window_h);

// The picture's top and left corner in the terminal's pixels, for cells of
// cell_w x cell_h and the scale: the 80 x 25 cells centred in the terminal,
// the picture centred in them, its top on a sixel row (a multiple of six
// pixels, so that a band's first sixel row holds nothing above the
// picture).
int picture_top(int rows, int cell_h, int scale);
int picture_left(int cols, int cell_w, int scale);

}  // namespace zolt::terminal
