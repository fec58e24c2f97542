// A real terminal emulator (libvterm) for the renderer's tests: bytes in,
// cells, colours and cursor out. Rows and columns count from 1.
#pragma once

#if ZOLT_HAVE_VTERM
#include <vterm.h>

#include <cstdint>
#include <string_view>

#include "platform/terminal/terminal_output.h"

namespace zolt::terminal {

class VTermTerminal {
 public:
  explicit VTermTerminal(int rows = 25, int cols = 80) : vt_(vterm_new(rows, cols)) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    callbacks_.settermprop = &VTermTerminal::on_prop;
    callbacks_.bell = &VTermTerminal::on_bell;
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_reset(screen_, 1);
  }
  ~VTermTerminal() { vterm_free(vt_); }
  VTermTerminal(const VTermTerminal&) = delete;
  VTermTerminal& operator=(const VTermTerminal&) = delete;

  void feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  VTermScreenCell cell(int row, int col) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &c);
    return c;
  }
  // The first code point of a cell; 0 for a cell never written.
  std::uint32_t char_at(int row, int col) const { return cell(row, col).chars[0]; }
  bool blank_at(int row, int col) const { auto c = char_at(row, col); return c == 0 || c == ' '; }
  int width_at(int row, int col) const { return cell(row, col).width; }
  Rgb fg_at(int row, int col) const { return rgb(cell(row, col).fg); }
  Rgb bg_at(int row, int col) const { return rgb(cell(row, col).bg); }

  int cursor_row() const { VTermPos p; vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p); return p.row + 1; }
  int cursor_col() const { VTermPos p; vterm_state_get_cursorpos(vterm_obtain_state(vt_), &p); return p.col + 1; }
  bool cursor_visible = true;
  int cursor_shape = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool alternate_screen = false;
  int bells = 0;

 private:
  Rgb rgb(VTermColor c) const {
    // libvterm's own colours 16-255 differ from xterm's, which terminals
    // (tmux, xterm, VTE, kitty) share: the cube 0, 95, 135, 175, 215, 255
    // and the grey ramp 8 + 10n.
    if (VTERM_COLOR_IS_INDEXED(&c) && c.indexed.idx >= 16) {
      static const std::uint8_t levels[6] = {0, 95, 135, 175, 215, 255};
      const int i = c.indexed.idx;
      if (i >= 232) {
        const auto grey = static_cast<std::uint8_t>(8 + 10 * (i - 232));
        return Rgb{grey, grey, grey};
      }
      return Rgb{levels[(i - 16) / 36], levels[(i - 16) / 6 % 6], levels[(i - 16) % 6]};
    }
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return Rgb{c.rgb.red, c.rgb.green, c.rgb.blue};
  }
  static int on_prop(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<VTermTerminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape = val->number;
    if (prop == VTERM_PROP_ALTSCREEN) self->alternate_screen = val->boolean;
    return 1;
  }
  static int on_bell(void* user) { ++static_cast<VTermTerminal*>(user)->bells; return 1; }

  VTerm* vt_;
  VTermScreen* screen_;
  VTermScreenCallbacks callbacks_{};
};

}  // namespace zolt::terminal
#endif
