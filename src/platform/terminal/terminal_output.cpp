#include "platform/terminal/terminal_output.h"

#include "platform/console_text.h"
#include <bit>
#include <cstring>
#include <vector>

#include "platform/sjis.h"
#include "platform/terminal/cell_marks.h"

namespace zolt::terminal {
namespace {

// How wide terminals draw a character.
enum class Width : std::uint8_t {
  narrow,     // one column everywhere (ASCII, half-width katakana)
  wide,       // two columns everywhere (East Asian wide and full-width)
  ambiguous,  // one or two columns, depending on the terminal
};

// A character's UTF-8 text and width; all zero (length 0) for none.
struct Glyph {
  char text[4] = {};
  std::uint8_t length = 0;
  Width width = Width::narrow;
};

// The geta mark, shown for what is not a character of the code page.
constexpr Glyph GETA{{'\xE3', '\x80', '\x93', 0}, 3, Width::wide};

bool reliably_wide(std::uint32_t cp) {
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) || (cp >= 0x3041 && cp <= 0x33FF) ||
         (cp >= 0x3400 && cp <= 0x4DBF) || (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
         (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) ||
         (cp >= 0xFF01 && cp <= 0xFF60) || (cp >= 0xFFE0 && cp <= 0xFFE6);
}

// Decodes one UTF-8 character; the code point, or 0 when s is not exactly
// one character.
std::uint32_t single_code_point(std::string_view s) {
  if (s.empty()) return 0;
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  std::size_t length = b(0) < 0x80 ? 1 : b(0) < 0xE0 ? 2 : b(0) < 0xF0 ? 3 : 4;
  if (s.size() != length) return 0;
  std::uint32_t cp = length == 1 ? b(0) : length == 2 ? (b(0) & 0x1F) : length == 3 ? (b(0) & 0x0F) : (b(0) & 0x07);
  for (std::size_t i = 1; i < length; ++i) cp = (cp << 6) | (b(i) & 0x3F);
  return cp;
}

// The single-byte characters: ASCII, half-width katakana, blanks for the rest.
constexpr std::array<Glyph, 256> single_glyphs() {
  std::array<Glyph, 256> table{};
  for (int b = 0; b < 256; ++b) table[b] = Glyph{{' ', 0, 0, 0}, 1, Width::narrow};
  for (int b = 0x20; b < 0x7F; ++b) table[b].text[0] = static_cast<char>(b);
  for (int b = 0xA1; b <= 0xDF; ++b) {   // half-width katakana U+FF61-FF9F
    const std::uint32_t cp = 0xFF61 + (b - 0xA1);
    Glyph& g = table[b];
    g.text[0] = static_cast<char>(0xE0 | (cp >> 12));
    g.text[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    g.text[2] = static_cast<char>(0x80 | (cp & 0x3F));
    g.length = 3;
  }
  return table;
}
constexpr std::array<Glyph, 256> SINGLE_GLYPHS = single_glyphs();

// Every Shift-JIS character's UTF-8 text and width. Each pair is converted
// the first time it is shown, so a start-up converts only the characters its
// screen shows. All zero until then (a glyph of length 0 is one not yet
// converted), so that the table takes memory only where it was used.
class GlyphTable {
 public:
  const Glyph& single(std::uint8_t b) const { return SINGLE_GLYPHS[b]; }
  const Glyph& pair(std::uint8_t lead, std::uint8_t trail) const {
    if (lead < 0x80) return GETA;
    Glyph& g = pairs_[(static_cast<unsigned>(lead) << 8 | trail) - 0x8000];
    if (g.length == 0) g = convert(lead, trail);
    return g;
  }

 private:
  // One pair as sjis::to_utf8 converts it; the geta mark when it is not one
  // character of the code page.
  static Glyph convert(std::uint8_t lead, std::uint8_t trail) {
    if (!sjis::is_lead(lead)) return GETA;
    const std::string text = sjis::to_utf8(std::string{static_cast<char>(lead), static_cast<char>(trail)});
    const std::uint32_t cp = single_code_point(text);
    if (cp < 0xA0 || cp == 0xFFFD) return GETA;
    Glyph g{};
    std::memcpy(g.text, text.data(), text.size());
    g.length = static_cast<std::uint8_t>(text.size());
    g.width = reliably_wide(cp) ? Width::wide : Width::ambiguous;
    return g;
  }

  mutable std::array<Glyph, 0x8000> pairs_{};
};

const GlyphTable& glyphs() {
  static const GlyphTable table;
  return table;
}

// Index of the 256-colour palette for the eight digital colours: the corners
// of the 6x6x6 cube, which every 256-colour terminal shows alike.
constexpr int TEXT_INDEX[8] = {16, 21, 196, 201, 46, 51, 226, 231};

int cube_level(int component) {   // 0-255 to the nearest of 0, 95, 135, 175, 215, 255
  if (component < 48) return 0;
  if (component < 115) return 1;
  return (component - 35) / 40;
}
constexpr int CUBE_VALUE[6] = {0, 95, 135, 175, 215, 255};

int nearest_index256(Rgb c) {
  const int r = cube_level(c.red), g = cube_level(c.green), b = cube_level(c.blue);
  const auto dist = [&](int rr, int gg, int bb) {
    return (rr - c.red) * (rr - c.red) + (gg - c.green) * (gg - c.green) + (bb - c.blue) * (bb - c.blue);
  };
  const int cube = 16 + 36 * r + 6 * g + b;
  const int cube_dist = dist(CUBE_VALUE[r], CUBE_VALUE[g], CUBE_VALUE[b]);
  const int average = (c.red + c.green + c.blue) / 3;
  const int grey_step = average < 8 ? 0 : average > 238 ? 23 : (average - 8 + 5) / 10;
  const int grey_value = 8 + 10 * grey_step;
  const int grey_dist = dist(grey_value, grey_value, grey_value);
  return grey_dist < cube_dist ? 232 + grey_step : cube;
}

void append_number(std::string& out, int n) {
  char buffer[12];
  int length = 0;
  if (n == 0) buffer[length++] = '0';
  while (n > 0) {
    buffer[length++] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  while (length > 0) out += buffer[--length];
}

// A mark's UTF-8 text (every mark lies in U+0800-FFFF).
void append_mark(std::string& out, std::uint32_t cp) {
  out += static_cast<char>(0xE0 | (cp >> 12));
  out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (cp & 0x3F));
}

class Writer {
 public:
  Writer(std::string& out, TerminalState& state, ColourDepth depth)
      : out_(out), state_(state), depth_(depth), top_(state.origin_row), left_(state.origin_col) {}

  // Rows and columns are the screen model's; the terminal's are offset by
  // the origin.
  void move_to(int row, int col) {
    if (row == row_ && col == col_) return;
    out_ += "\x1b[";
    if (row == row_ && col_ != 0) {   // the row is known: the column alone
      append_number(out_, col + left_);
      out_ += 'G';
    } else {
      append_number(out_, row + top_);
      if (col + left_ != 1) {
        out_ += ';';
        append_number(out_, col + left_);
      }
      out_ += 'H';
    }
    row_ = row;
    col_ = col;
  }

  // The pen's background alone (for erasing).
  void background(Rgb bg) {
    if (state_.pen_bg_known && bg == state_.pen_bg) return;
    out_ += "\x1b[";
    append_rgb(48, bg);
    out_ += 'm';
    state_.pen_bg = bg;
    state_.pen_bg_known = true;
  }

  void colours(int fg, Rgb bg, bool blank) {
    const bool set_fg = !blank && fg != state_.pen_fg;
    const bool set_bg = !state_.pen_bg_known || !(bg == state_.pen_bg);
    if (!set_fg && !set_bg) return;
    out_ += "\x1b[";
    if (set_fg) {
      out_ += "38;5;";
      append_number(out_, TEXT_INDEX[fg & 7]);
      state_.pen_fg = fg;
    }
    if (set_bg) {
      if (set_fg) out_ += ';';
      append_rgb(48, bg);
      state_.pen_bg = bg;
      state_.pen_bg_known = true;
    }
    out_ += 'm';
  }

  // "38" or "48" with a colour of the palette, as the depth allows.
  void append_rgb(int which, Rgb c) {
    append_number(out_, which);
    if (depth_ == ColourDepth::direct) {
      out_ += ";2;";
      append_number(out_, c.red);
      out_ += ';';
      append_number(out_, c.green);
      out_ += ';';
      append_number(out_, c.blue);
    } else {
      out_ += ";5;";
      append_number(out_, nearest_index256(c));
    }
  }

  // The pen of a mark: its own colour over the background.
  void mark_colours(Rgb fg, Rgb bg) {
    const bool set_fg = state_.pen_fg != PEN_FG_RGB || !(state_.pen_fg_rgb == fg);
    const bool set_bg = !state_.pen_bg_known || !(bg == state_.pen_bg);
    if (!set_fg && !set_bg) return;
    out_ += "\x1b[";
    if (set_fg) {
      append_rgb(38, fg);
      state_.pen_fg = PEN_FG_RGB;
      state_.pen_fg_rgb = fg;
    }
    if (set_bg) {
      if (set_fg) out_ += ';';
      append_rgb(48, bg);
      state_.pen_bg = bg;
      state_.pen_bg_known = true;
    }
    out_ += 'm';
  }

  // A mark at the current position, which is (row_, col). After one that
  // may be drawn two columns wide the column is not known.
  void mark(std::uint32_t cp) {
    append_mark(out_, cp);
    if (mark_is_ambiguous(cp)) {
      col_ = col_ + 1 <= TEXT_COLS ? UNKNOWN_COLUMN : 0;
      return;
    }
    col_ = col_ + 1 <= TEXT_COLS ? col_ + 1 : 0;
  }

  // Writes a glyph at the current position, which is (row_, col).
  void glyph(const Glyph& g, int columns) {
    const int col = col_;
    if (columns == 2 && g.width == Width::ambiguous) {
      // Blank both cells, draw the character from the first; the next cell
      // is then placed by column, however wide the terminal drew it.
      out_ += "  ";
      if (col + 2 <= TEXT_COLS) {
        out_ += "\b\b";   // back over the blanks (shorter than a move)
      } else {
        out_ += "\x1b[";   // after the last column: back by column
        append_number(out_, col + left_);
        out_ += 'G';
      }
      out_.append(g.text, g.length);
      col_ = col + 2 <= TEXT_COLS ? UNKNOWN_COLUMN : 0;
      return;
    }
    out_.append(g.text, g.length);
    col_ = col + columns <= TEXT_COLS ? col + columns : 0;   // no wrap: the last column holds it
  }

  void forget_position() { row_ = col_ = 0; }

 private:
  std::string& out_;
  TerminalState& state_;
  ColourDepth depth_;
  // Where the terminal's cursor is (0 = unknown; UNKNOWN_COLUMN: in row_,
  // at a column not known).
  static constexpr int UNKNOWN_COLUMN = -1;
  int row_ = 0, col_ = 0;
  int top_ = 0, left_ = 0;
};

bool is_pair(const Frame& f, int row, int col) {
  return col < TEXT_COLS && f.at(row, col).part == CellPart::lead && f.at(row, col + 1).part == CellPart::trail;
}

// -- marks: blank cells of several colours ---------------------------------

constexpr int CELL_W = 8, CELL_H = 16;

// The colour number of a pixel of a packed page, clamped to the plane.
std::uint8_t packed_pixel(const std::uint8_t* packed, int x, int y) {
  x = x < 0 ? 0 : x >= GRAPHIC_WIDTH ? GRAPHIC_WIDTH - 1 : x;
  y = y < 0 ? 0 : y >= GRAPHIC_HEIGHT ? GRAPHIC_HEIGHT - 1 : y;
  const std::uint8_t b = packed[static_cast<std::size_t>(y) * PACKED_ROW + static_cast<std::size_t>(x / 2)];
  return static_cast<std::uint8_t>((x & 1) ? b >> 4 : b & 15);
}

// Whether the 8 x 16 pixels under a cell are all of one colour (the most of
// a frame's cells), and which.
bool uniform_cell(const std::uint8_t* packed, int row, int col, int& colour) {
  const std::uint8_t* origin = packed + static_cast<std::size_t>(CELL_H * (row - 1)) * PACKED_ROW +
                               static_cast<std::size_t>(CELL_W / 2 * (col - 1));
  colour = origin[0] & 15;
  const std::uint32_t all = 0x11111111U * static_cast<std::uint32_t>(colour);
  for (int y = 0; y < CELL_H; ++y)
    if (packed_eight(origin + static_cast<std::size_t>(y) * PACKED_ROW) != all) return false;
  return true;
}

// A cell's pixels and what lies around it (see cell_marks.h); beyond the
// plane there is no neighbour (NO_NEIGHBOUR).
CellSurroundings surroundings(const std::uint8_t* packed, int row, int col) {
  CellSurroundings s;
  const int x0 = CELL_W * (col - 1), y0 = CELL_H * (row - 1);
  for (int y = 0; y < CELL_H; ++y)
    for (int x = 0; x < CELL_W; ++x)
      s.pixels[static_cast<std::size_t>(y * CELL_W + x)] = packed_pixel(packed, x0 + x, y0 + y);
  const auto at = [&](int x, int y) {
    return x < 0 || y < 0 || x >= GRAPHIC_WIDTH || y >= GRAPHIC_HEIGHT ? NO_NEIGHBOUR : packed_pixel(packed, x, y);
  };
  for (int x = 0; x < CELL_W; ++x) {
    const auto i = static_cast<std::size_t>(x);
    s.above[i] = at(x0 + x, y0 - 1);
    s.above2[i] = at(x0 + x, y0 - 2);
    s.below[i] = at(x0 + x, y0 + CELL_H);
    s.below2[i] = at(x0 + x, y0 + CELL_H + 1);
  }
  for (int y = 0; y < CELL_H; ++y) {
    const auto i = static_cast<std::size_t>(y);
    s.left[i] = at(x0 - 1, y0 + y);
    s.left2[i] = at(x0 - 2, y0 + y);
    s.right[i] = at(x0 + CELL_W, y0 + y);
    s.right2[i] = at(x0 + CELL_W + 1, y0 + y);
  }
  return s;
}

bool same_surroundings(const CellSurroundings& a, const CellSurroundings& b) {
  return a.pixels == b.pixels && a.above == b.above && a.below == b.below && a.above2 == b.above2 &&
         a.below2 == b.below2 && a.left == b.left && a.right == b.right && a.left2 == b.left2 && a.right2 == b.right2;
}

// The mixed cells matched last: a cell of the same pixels and surroundings
// (a frame's edge repeats along a row and from row to row) takes the mark
// found for them.
class RecentMarks {
 public:
  CellMark match(const CellSurroundings& cell, const MarkPalette& palette) {
    for (int i = 0; i < count_; ++i)
      if (same_surroundings(entries_[i].cell, cell)) return entries_[i].mark;
    const CellMark mark = match_cell_mark(cell, palette);
    entries_[next_] = Entry{cell, mark};
    next_ = (next_ + 1) % SIZE;
    if (count_ < SIZE) ++count_;
    return mark;
  }

 private:
  static constexpr int SIZE = 8;
  struct Entry {
    CellSurroundings cell;
    CellMark mark;
  };
  std::array<Entry, SIZE> entries_{};
  int count_ = 0, next_ = 0;
};

// The colour around the screen in a larger terminal: the one most frequent
// along the picture's edge, so that the screen seems to go on.
int surround_colour(const std::uint8_t* packed) {
  int count[16] = {};
  for (int x = 0; x < GRAPHIC_WIDTH; x += 2) {
    ++count[packed_pixel(packed, x, 0)];
    ++count[packed_pixel(packed, x, GRAPHIC_HEIGHT - 1)];
  }
  for (int y = 0; y < GRAPHIC_HEIGHT; y += 2) {
    ++count[packed_pixel(packed, 0, y)];
    ++count[packed_pixel(packed, GRAPHIC_WIDTH - 1, y)];
  }
  int best = 0;
  for (int c = 1; c < 16; ++c)
    if (count[c] > count[best]) best = c;
  return best;
}

}  // namespace

Rgb text_rgb(int colour) {
  const int c = colour & 7;
  return Rgb{static_cast<std::uint8_t>((c & 2) ? 255 : 0), static_cast<std::uint8_t>((c & 4) ? 255 : 0),
             static_cast<std::uint8_t>((c & 1) ? 255 : 0)};
}

Rgb palette_rgb(PaletteEntry entry) {
  return Rgb{static_cast<std::uint8_t>((entry.red & 15) * 17), static_cast<std::uint8_t>((entry.green & 15) * 17),
             static_cast<std::uint8_t>((entry.blue & 15) * 17)};
}

ColourDepth colour_depth_from(const char* colorterm) {
  if (colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0))
    return ColourDepth::direct;
  return ColourDepth::indexed256;
}

Frame capture_frame(const Screen& screen) {
  Frame f;
  std::array<Rgb, 16> palette;
  for (int i = 0; i < 16; ++i) palette[i] = palette_rgb(screen.palette(i));
  const int page = screen.shown_page();
  const std::uint8_t* pixels = screen.packed_pixels(page);
  MarkPalette mark_palette;
  for (int i = 0; i < 16; ++i) mark_palette[i] = {palette[i].red, palette[i].green, palette[i].blue};
  RecentMarks recent;
  for (int row = 1; row <= TEXT_ROWS; ++row) {
    const int y = 16 * (row - 1) + 8;
    for (int col = 1; col <= TEXT_COLS; ++col) {
      const TextCell& t = screen.cell(row, col);
      FrameCell& c = f.at(row, col);
      c.byte = t.byte;
      c.colour = static_cast<std::uint8_t>(t.colour & 7);
      c.part = t.part;
      if (t.part == CellPart::single && (t.byte == ' ' || t.byte < 0x20)) {
        int colour = 0;
        if (uniform_cell(pixels, row, col, colour)) {
          c.back = palette[colour];
        } else {
          const CellMark m = recent.match(surroundings(pixels, row, col), mark_palette);
          c.back = palette[m.back];
          c.mark = m.code_point;
          if (m.code_point != 0) c.mark_rgb = palette[m.fore];
        }
      } else {
        c.back = palette[screen.pixel(page, 8 * (col - 1) + 4, y) & 15];
      }
    }
  }
  f.surround = palette[surround_colour(pixels)];
  f.cursor_shown = screen.cursor_shown();
  f.cursor_row = screen.cursor_row();
  f.cursor_col = screen.cursor_col();
  f.cursor_shape = screen.cursor_last_line() - screen.cursor_first_line() + 1 >= 8 ? CursorShape::block
                                                                                    : CursorShape::underline;
  return f;
}

std::string render_frame(TerminalState& state, const Frame& next, ColourDepth depth) {
  std::string out;
  out.reserve(state.known ? 256 : 16384);   // a step of the bar, a whole frame
  const Frame& prev = state.frame;
  // Another colour around the screen: everything again.
  const bool known = state.known && prev.surround == next.surround;
  Writer w(out, state, depth);
  if (!known) {
    // The whole terminal erased in the colour around the screen.
    out += "\x1b[0m";
    state.pen_fg = -1;
    state.pen_bg_known = false;
    w.background(next.surround);
    out += "\x1b[H\x1b[2J";
  }
  const GlyphTable& table = glyphs();
  bool wrote = false;

  for (int row = 1; row <= TEXT_ROWS; ++row) {
    std::array<bool, TEXT_COLS + 2> dirty{};
    bool any = false;
    for (int col = 1; col <= TEXT_COLS; ++col) {
      dirty[col] = !known || !(prev.at(row, col) == next.at(row, col));
      any = any || dirty[col];
    }
    if (!any) continue;
    // A double-byte character is written whole, before and after: when one
    // half of a pair changed, both cells are written.
    // A mark that terminals may draw two columns wide is followed by the
    // next cell, written again, in its own place.
    for (bool changed = true; changed;) {
      changed = false;
      for (int col = 1; col < TEXT_COLS; ++col) {
        if (dirty[col] == dirty[col + 1]) continue;
        const bool wide_mark = mark_is_ambiguous(next.at(row, col).mark) ||
                               (known && mark_is_ambiguous(prev.at(row, col).mark));
        if (is_pair(next, row, col) || (known && is_pair(prev, row, col)) || (dirty[col] && wide_mark)) {
          dirty[col] = dirty[col + 1] = true;
          changed = true;
        }
      }
    }
    for (int col = 1; col <= TEXT_COLS; ++col) {
      if (!dirty[col]) continue;
      const FrameCell& cell = next.at(row, col);
      w.move_to(row, col);
      if (is_pair(next, row, col)) {
        w.colours(cell.colour, cell.back, false);
        w.glyph(table.pair(cell.byte, next.at(row, col + 1).byte), 2);
        ++col;
      } else if (cell.mark != 0) {
        w.mark_colours(cell.mark_rgb, cell.back);
        w.mark(cell.mark);
      } else {
        const Glyph& g = cell.part == CellPart::single ? table.single(cell.byte) : table.single(' ');
        w.colours(cell.colour, cell.back, g.length == 1 && g.text[0] == ' ');
        w.glyph(g, 1);
      }
      wrote = true;
    }
  }

  // The cursor: shape, place and visibility.
  if (next.cursor_shown) {
    if (!known || !prev.cursor_shown || prev.cursor_shape != next.cursor_shape)
      out += next.cursor_shape == CursorShape::block ? "\x1b[2 q" : "\x1b[4 q";
    if (wrote || !known || !prev.cursor_shown || prev.cursor_row != next.cursor_row ||
        prev.cursor_col != next.cursor_col) {
      w.forget_position();
      w.move_to(next.cursor_row, next.cursor_col);
    }
    if (!known || !prev.cursor_shown) out += "\x1b[?25h";
  } else if (!known || prev.cursor_shown) {
    out += "\x1b[?25l";
  }

  state.frame = next;
  state.known = true;
  return out;
}

std::string_view enter_full_screen_sequence() {
  // alternate screen, no automatic wrap, cursor hidden (the key reports:
  // key_modes.h).
  return "\x1b[?1049h\x1b[?7l\x1b[?25l";
}

std::string_view leave_full_screen_sequence() {
  // default pen, cursor shape and visibility, automatic wrap back on, main
  // screen.
  return "\x1b[0m\x1b[0 q\x1b[?25h\x1b[?7h\x1b[?1049l";
}

std::string size_notice(int cols, int rows, bool in_tmux) {
  std::string out = "\x1b[0m\x1b[H\x1b[2J\x1b[?25l";
  out += reinterpret_cast<const char*>(u8"ZOLT: 端末を 80x25 以上に広げてください");
  out += "\x1b[2H";
  out += reinterpret_cast<const char*>(u8"(今は ");
  append_number(out, cols < 0 ? 0 : cols);
  out += 'x';
  append_number(out, rows < 0 ? 0 : rows);
  out += ')';
  if (in_tmux && rows < TEXT_ROWS) {
    // tmux's status line takes the 25th row of a 25-row terminal.
    out += "\x1b[4H";
    out += reinterpret_cast<const char*>(u8"tmux の状態行が 1 行を使っています。場所を空けるには:");
    out += "\x1b[5H";
    out += reinterpret_cast<const char*>(u8"  tmux set status off   (状態行を消す)");
    out += "\x1b[6H";
    out += reinterpret_cast<const char*>(u8"  または端末を高くする");
  }
  return out;
}

Rgb surround_rgb(const Screen& screen) {
  return palette_rgb(screen.palette(surround_colour(screen.packed_pixels(screen.shown_page()))));
}

std::string erase_in(Rgb colour, ColourDepth depth) {
  std::string out = "\x1b[0m";
  TerminalState state;
  Writer w(out, state, depth);
  w.background(colour);
  out += "\x1b[H\x1b[2J\x1b[?25l";
  return out;
}

int origin_for(int terminal_size, int screen_size) {
  return terminal_size > screen_size ? (terminal_size - screen_size) / 2 : 0;
}

std::string console_text(std::string_view sjis, bool as_sjis) { return terminal_text(sjis, as_sjis); }

}  // namespace zolt::terminal
