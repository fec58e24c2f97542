#include "platform/terminal/terminal_query.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/screen.h"

namespace zolt::terminal {
namespace {

// The numbers of a CSI's parameters ("?1;0;16" -> 1, 0, 16); false when a
// parameter is not a number.
bool numbers(std::string_view params, std::vector<int>& out) {
  out.clear();
  int n = 0;
  bool any = false;
  for (char c : params) {
    if (c >= '0' && c <= '9') {
      if (n < 100000) n = n * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      out.push_back(any ? n : 0);
      n = 0;
      any = false;
    } else {
      return false;
    }
  }
  out.push_back(any ? n : 0);
  return true;
}

enum class Scan : std::uint8_t { reply, not_reply, unfinished };

// One sequence at input[i] (an ESC): a reply taken into report, not a
// reply, or not finished yet. length is the reply's length.
Scan scan(std::string_view s, TerminalReport& report, std::size_t& length) {
  if (s.size() < 2) return Scan::unfinished;
  if (s[1] == '_') {   // APC: the kitty graphics reply "ESC _ G ... ; OK ESC \"
    if (s.size() < 3) return Scan::unfinished;
    if (s[2] != 'G') return Scan::not_reply;
    const std::size_t end = s.find("\x1b\\", 3);
    if (end == std::string_view::npos) return s.size() < 512 ? Scan::unfinished : Scan::not_reply;
    const std::string_view body = s.substr(3, end - 3);
    const std::size_t semi = body.find(';');
    if (semi != std::string_view::npos && body.substr(semi + 1) == "OK") report.kitty = true;
    length = end + 2;
    return Scan::reply;
  }
  if (s[1] == 'P') {   // DCS: XTVERSION's "ESC P > | name(version) ESC \"
    if (s.size() < 4) return Scan::unfinished;
    if (s[2] != '>' || s[3] != '|') return Scan::not_reply;
    const std::size_t end = s.find("\x1b\\", 4);
    if (end == std::string_view::npos) return s.size() < 512 ? Scan::unfinished : Scan::not_reply;
    report.xterm = s.substr(4, end - 4).find("XTerm(") != std::string_view::npos;
    length = end + 2;
    return Scan::reply;
  }
  if (s[1] != '[') return Scan::not_reply;
  std::size_t i = 2;
  while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';' || s[i] == '?')) ++i;
  if (i == s.size()) return i < 64 ? Scan::unfinished : Scan::not_reply;
  const char final = s[i];
  std::string_view params = s.substr(2, i - 2);
  const bool private_marker = !params.empty() && params[0] == '?';
  if (private_marker) params.remove_prefix(1);
  std::vector<int> p;
  if (!numbers(params, p)) return Scan::not_reply;
  if (final == 'c' && private_marker) {   // DA1
    for (std::size_t k = 1; k < p.size(); ++k) report.sixel = report.sixel || p[k] == 4;
    report.complete = true;
  } else if (final == 't' && !private_marker && p.size() == 3 && (p[0] == 6 || p[0] == 4)) {
    (p[0] == 6 ? report.cell_h : report.text_h) = p[1];
    (p[0] == 6 ? report.cell_w : report.text_w) = p[2];
  } else if (final == 'S' && private_marker && p.size() >= 3) {   // XTSMGRAPHICS
    if (p[0] == 1 && p[1] == 0) report.colour_registers = p[2];
    if (p[0] == 2 && p[1] == 0 && p.size() >= 4) {
      report.max_w = p[2];
      report.max_h = p[3];
    }
  } else {
    return Scan::not_reply;
  }
  length = i + 1;
  return Scan::reply;
}

}  // namespace

GraphicsChoice graphics_choice_from(const char* value, bool& known) {
  known = true;
  if (!value || !*value || std::strcmp(value, "auto") == 0) return GraphicsChoice::automatic;
  if (std::strcmp(value, "sixel") == 0) return GraphicsChoice::sixel;
  if (std::strcmp(value, "kitty") == 0) return GraphicsChoice::kitty;
  if (std::strcmp(value, "cells") == 0) return GraphicsChoice::cells;
  known = false;
  return GraphicsChoice::automatic;
}

std::string_view terminal_query() {
  // kitty's graphics query (a 1 x 1 image, not kept), colour registers and
  // the largest sixel image, the cell and text area sizes, then DA1.
  return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\"
         "\x1b[?1;1;0S\x1b[?2;1;0S"
         "\x1b[16t\x1b[14t"
         "\x1b[>0q"
         "\x1b[c";
}

std::string_view cell_size_query() { return "\x1b[16t\x1b[14t\x1b[c"; }

void take_replies(std::string& input, TerminalReport& report, std::string& keys) {
  std::size_t i = 0;
  while (i < input.size()) {
    const std::size_t esc = input.find('\x1b', i);
    if (esc == std::string::npos) {
      keys.append(input, i, std::string::npos);
      i = input.size();
      break;
    }
    keys.append(input, i, esc - i);
    std::size_t length = 0;
    const Scan s = scan(std::string_view(input).substr(esc), report, length);
    if (s == Scan::unfinished) {
      i = esc;
      input.erase(0, i);
      return;
    }
    if (s == Scan::reply) {
      i = esc + length;
    } else {
      keys += '\x1b';
      i = esc + 1;
    }
  }
  input.clear();
}

GraphicsPlan plan_graphics(GraphicsChoice choice, const TerminalReport& report, int cols, int rows, int window_w,
                           int window_h) {
  GraphicsPlan plan;
  Graphics kind = Graphics::none;
  if (choice == GraphicsChoice::sixel) kind = Graphics::sixel;
  if (choice == GraphicsChoice::kitty) kind = Graphics::kitty;
  if (choice == GraphicsChoice::automatic) kind = report.kitty ? Graphics::kitty : report.sixel ? Graphics::sixel : Graphics::none;
  if (kind == Graphics::none || cols < TEXT_COLS || rows < TEXT_ROWS) return plan;

  int cw = report.cell_w, ch = report.cell_h;
  if ((cw <= 0 || ch <= 0) && report.text_w > 0 && report.text_h > 0) {
    cw = report.text_w / cols;
    ch = report.text_h / rows;
  }
  if ((cw <= 0 || ch <= 0) && window_w > 0 && window_h > 0) {
    cw = window_w / cols;
    ch = window_h / rows;
  }
  if (cw <= 0 || ch <= 0) {
    if (choice == GraphicsChoice::automatic) return plan;   // no size: no picture
    cw = GRAPHIC_WIDTH / TEXT_COLS;
    ch = GRAPHIC_HEIGHT / TEXT_ROWS;
  }
  int scale = std::min(TEXT_COLS * cw / GRAPHIC_WIDTH, TEXT_ROWS * ch / GRAPHIC_HEIGHT);
  // A sixel is drawn from the terminal's corner: the picture's far corner
  // must lie within the largest image, and in xterm its last sixel row must
  // begin no lower than the last text row (see the header).
  if (kind == Graphics::sixel) {
    while (scale > 0) {
      const int top = picture_top(rows, ch, scale);
      const int right = picture_left(cols, cw, scale) + GRAPHIC_WIDTH * scale;
      const int bottom = top + GRAPHIC_HEIGHT * scale;
      const bool within_max = report.max_w <= 0 || report.max_h <= 0 || (right <= report.max_w && bottom <= report.max_h);
      const int last_sixel_row = top + (GRAPHIC_HEIGHT * scale - 1) / 6 * 6;
      const bool drawn = !report.xterm || last_sixel_row <= (rows - 1) * ch;
      if (within_max && drawn) break;
      --scale;
    }
  }
  if (scale < 1) return plan;
  plan.kind = kind;
  plan.scale = scale;
  plan.cell_w = cw;
  plan.cell_h = ch;
  return plan;
}

int picture_top(int rows, int cell_h, int scale) {
  const int top = rows > TEXT_ROWS ? (rows - TEXT_ROWS) / 2 : 0;
  const int y = top * cell_h + (TEXT_ROWS * cell_h - GRAPHIC_HEIGHT * scale) / 2;
  return y - y % 6;
}

int picture_left(int cols, int cell_w, int scale) {
  const int left = cols > TEXT_COLS ? (cols - TEXT_COLS) / 2 : 0;
  return left * cell_w + (TEXT_COLS * cell_w - GRAPHIC_WIDTH * scale) / 2;
}

}  // namespace zolt::terminal
