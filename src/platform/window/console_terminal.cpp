// Choices made here:
// - Colours: the default foreground is white (text colour 7) and the default
//   background black (palette entry 0); reverse video swaps the two; other
//   attributes (bold, underline, italic) are not drawn, as the PC-98's text
//   plane has none of them.
// - Every character with a double-byte Shift-JIS form takes two columns, as
//   on the PC-98 (and as a terminal set to "ambiguous width: wide" does):
//   U+2026, U+2606 and the other East Asian ambiguous characters too. The
//   emulator is told so by handing it such a character as U+30000 plus its
//   value (a plane that it counts as wide and that has no Shift-JIS
//   characters of its own); the drawing takes the offset off again. A
//   character with no Shift-JIS form shows as "?" ("？" when it is wide).
// - The cursor is an underline, or a block when a program asks for one; it
//   blinks with the window's cursor.
// - Keys: text as the keyboard types it (UTF-8); CTRL and Alt with a
//   character give the terminal's control code or ESC prefix; the PC keys
//   and F1-F10 their usual sequences. F11 and F12 stay the window's own.
#include "platform/window/console_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vterm.h>

#include <array>
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/pc98_keys.h"
#include "platform/picture/compose.h"

namespace zolt::window {
namespace {

using picture::palette_rgb;
using picture::text_rgb;

int distance(const std::array<std::uint8_t, 3>& a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int dr = a[0] - r, dg = a[1] - g, db = a[2] - b;
  return dr * dr + dg * dg + db * db;
}

ConsoleEmulator& of(void* user) { return *static_cast<ConsoleEmulator*>(user); }

int on_damage(VTermRect, void* user) {
  of(user).mark_changed();
  return 1;
}
int on_move_cursor(VTermPos, VTermPos, int, void* user) {
  of(user).mark_changed();
  return 1;
}
int on_term_prop(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) of(user).set_cursor_visible(value->boolean != 0);
  if (prop == VTERM_PROP_CURSORSHAPE) of(user).set_cursor_block(value->number == VTERM_PROP_CURSORSHAPE_BLOCK);
  return 1;
}
void on_output(const char* bytes, size_t len, void* user) { of(user).send(std::string_view(bytes, len)); }

const VTermScreenCallbacks SCREEN_CALLBACKS = {on_damage, nullptr, on_move_cursor, on_term_prop,
                                               nullptr,   nullptr, nullptr,        nullptr};

VTermModifier modifiers_of(std::uint16_t mod) {
  int m = VTERM_MOD_NONE;
  if (mod & KMOD_SHIFT) m |= VTERM_MOD_SHIFT;
  if (mod & KMOD_ALT) m |= VTERM_MOD_ALT;
  if (mod & KMOD_CTRL) m |= VTERM_MOD_CTRL;
  return static_cast<VTermModifier>(m);
}

VTermKey key_of(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_RETURN:
    case SDLK_RETURN2: return VTERM_KEY_ENTER;
    case SDLK_KP_ENTER: return VTERM_KEY_KP_ENTER;
    case SDLK_TAB: return VTERM_KEY_TAB;
    case SDLK_BACKSPACE: return VTERM_KEY_BACKSPACE;
    case SDLK_ESCAPE: return VTERM_KEY_ESCAPE;
    case SDLK_UP: return VTERM_KEY_UP;
    case SDLK_DOWN: return VTERM_KEY_DOWN;
    case SDLK_LEFT: return VTERM_KEY_LEFT;
    case SDLK_RIGHT: return VTERM_KEY_RIGHT;
    case SDLK_INSERT: return VTERM_KEY_INS;
    case SDLK_DELETE: return VTERM_KEY_DEL;
    case SDLK_HOME: return VTERM_KEY_HOME;
    case SDLK_END: return VTERM_KEY_END;
    case SDLK_PAGEUP: return VTERM_KEY_PAGEUP;
    case SDLK_PAGEDOWN: return VTERM_KEY_PAGEDOWN;
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return static_cast<VTermKey>(VTERM_KEY_FUNCTION(1 + (sym - SDLK_F1)));
  return VTERM_KEY_NONE;
}

constexpr std::uint32_t WIDE_PLANE = 0x30000;

// The text with every character of a double-byte Shift-JIS form moved to
// the wide plane.
std::string widened(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() + utf8.size() / 2);
  for (const char32_t cp : pc98::code_points_of(utf8)) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    const auto code = cp < 0x10000 ? pc98::text_code(cp) : std::nullopt;
    out += pc98::utf8_of(code && code->size() == 2 ? WIDE_PLANE + cp : cp);
  }
  return out;
}

}  // namespace

int nearest_text_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int best = 0, best_d = INT_MAX;
  for (int c = 0; c < 8; ++c) {
    const int d = distance(text_rgb(c), r, g, b);
    if (d < best_d) best = c, best_d = d;
  }
  return best;
}

int nearest_palette_entry(const std::array<PaletteEntry, 16>& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  int best = 0, best_d = INT_MAX;
  for (int c = 0; c < 16; ++c) {
    const int d = distance(palette_rgb(palette[static_cast<std::size_t>(c)]), r, g, b);
    if (d < best_d) best = c, best_d = d;
  }
  return best;
}

ConsoleEmulator::ConsoleEmulator(Sink to_programs) : to_programs_(std::move(to_programs)) {
  vt_ = vterm_new(TEXT_ROWS, TEXT_COLS);
  vterm_set_utf8(vt_, 1);
  vterm_output_set_callback(vt_, on_output, this);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &SCREEN_CALLBACKS, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
  // The reset announces the emulator's own default, a block.
  cursor_block_ = false;
}

ConsoleEmulator::~ConsoleEmulator() { vterm_free(vt_); }

void ConsoleEmulator::write(std::string_view bytes) {
  const std::string utf8 = widened(decoder_.feed(bytes));
  if (utf8.empty()) return;
  vterm_input_write(vt_, utf8.data(), utf8.size());
  vterm_screen_flush_damage(screen_);
  changed_ = true;
}

void ConsoleEmulator::clear() {
  static constexpr char HOME_AND_CLEAR[] = "\x1b[H\x1b[2J";
  vterm_input_write(vt_, HOME_AND_CLEAR, sizeof HOME_AND_CLEAR - 1);
  vterm_screen_flush_damage(screen_);
  changed_ = true;
}

void ConsoleEmulator::draw(Frame& frame) {
  static const auto palette = default_palette();
  frame.palette = palette;
  const auto rgb_of = [this](VTermColor c) {
    vterm_screen_convert_color_to_rgb(screen_, &c);
    return std::array<std::uint8_t, 3>{c.rgb.red, c.rgb.green, c.rgb.blue};
  };
  for (int row = 0; row < TEXT_ROWS; ++row) {
    for (int col = 0; col < TEXT_COLS; ++col) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
      TextCell& out = frame.cell(row + 1, col + 1);
      // The right half of a wide character was written with its left half.
      if (cell.chars[0] == static_cast<std::uint32_t>(-1)) continue;
      std::array<std::uint8_t, 3> fg{255, 255, 255}, bg{0, 0, 0};
      if (!VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) fg = rgb_of(cell.fg);
      if (!VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) bg = rgb_of(cell.bg);
      if (cell.attrs.reverse) std::swap(fg, bg);
      const int ink = nearest_text_colour(fg[0], fg[1], fg[2]);
      const int paper = nearest_palette_entry(palette, bg[0], bg[1], bg[2]);
      const int cells = cell.width == 2 && col + 1 < TEXT_COLS ? 2 : 1;
      frame.fill(col * 8, row * 16, (col + cells) * 8 - 1, row * 16 + 15, paper);
      std::uint32_t cp = cell.chars[0];
      if (cp >= WIDE_PLANE) cp -= WIDE_PLANE;
      std::string code = " ";
      if (cp != 0) code = pc98::text_code(cp).value_or(cells == 2 ? "？" : "?");
      if (code.size() == 2 && cells == 1) code = "?";
      if (code.size() == 1 && cells == 2) code += ' ';
      out = TextCell{static_cast<std::uint8_t>(code[0]), static_cast<std::uint8_t>(ink), CellPart::single};
      TextCell second{' ', static_cast<std::uint8_t>(ink), CellPart::single};
      if (code.size() == 2 && static_cast<unsigned char>(code[0]) >= 0x80) {
        out.part = CellPart::lead;
        second = TextCell{static_cast<std::uint8_t>(code[1]), static_cast<std::uint8_t>(ink), CellPart::trail};
      } else if (code.size() == 2) {
        second.byte = static_cast<std::uint8_t>(code[1]);
      }
      if (code.size() == 2) {
        frame.cell(row + 1, col + 2) = second;
        ++col;
      }
    }
  }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  frame.cursor_row = std::clamp(cursor.row + 1, 1, TEXT_ROWS);
  frame.cursor_col = std::clamp(cursor.col + 1, 1, TEXT_COLS);
  frame.cursor_shown = cursor_visible_;
  frame.cursor_first = cursor_block_ ? 0 : 14;
  frame.cursor_last = 15;
  changed_ = false;
}

void ConsoleEmulator::type(const SDL_Event& event) {
  const bool text_taken = text_taken_;
  text_taken_ = false;
  if (event.type == SDL_KEYDOWN) {
    const SDL_Keycode sym = event.key.keysym.sym;
    const VTermModifier mod = modifiers_of(event.key.keysym.mod);
    if (const VTermKey key = key_of(sym); key != VTERM_KEY_NONE) {
      vterm_keyboard_key(vt_, key, mod);
    } else if (sym >= 0x20 && sym < 0x7F && (mod & (VTERM_MOD_CTRL | VTERM_MOD_ALT))) {
      vterm_keyboard_unichar(vt_, static_cast<std::uint32_t>(sym), static_cast<VTermModifier>(mod & ~VTERM_MOD_SHIFT));
      text_taken_ = true;
    }
  } else if (event.type == SDL_TEXTINPUT && !text_taken) {
    for (const char32_t cp : pc98::code_points_of(event.text.text)) vterm_keyboard_unichar(vt_, cp, VTERM_MOD_NONE);
  }
}

std::unique_ptr<ConsoleTerminal> ConsoleTerminal::open(std::string& error) {
  std::unique_ptr<ConsoleTerminal> t(new ConsoleTerminal());
  winsize size{};
  size.ws_row = TEXT_ROWS;
  size.ws_col = TEXT_COLS;
  size.ws_xpixel = GRAPHIC_WIDTH;
  size.ws_ypixel = GRAPHIC_HEIGHT;
  char name[256] = {};
  if (::openpty(&t->master_, &t->slave_, name, nullptr, &size) != 0) {
    error = std::string("no pseudo-terminal (") + std::strerror(errno) + ")";
    return nullptr;
  }
  t->path_ = name;
  termios modes{};
  if (::tcgetattr(t->slave_, &modes) == 0) {
    modes.c_iflag |= IUTF8;
    ::tcsetattr(t->slave_, TCSANOW, &modes);
  }
  for (int fd : {t->master_, t->slave_}) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(t->master_, F_SETFL, ::fcntl(t->master_, F_GETFL) | O_NONBLOCK);
  const int master = t->master_;
  t->emulator_ = std::make_unique<ConsoleEmulator>([master](std::string_view bytes) {
    // Keys for a program that reads nothing are dropped once the terminal's
    // input is full.
    while (!bytes.empty()) {
      const ssize_t n = ::write(master, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  });
  return t;
}

ConsoleTerminal::~ConsoleTerminal() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
}

bool ConsoleTerminal::read_output() {
  bool any = false;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    emulator_->write(std::string_view(buffer, static_cast<std::size_t>(n)));
    any = true;
  }
  return any;
}

void ConsoleTerminal::drop_typed_ahead() { ::tcflush(slave_, TCIFLUSH); }

void ConsoleTerminal::interrupt() {
  const pid_t group = ::tcgetpgrp(master_);
  if (group > 0) ::kill(-group, SIGINT);
}

}  // namespace zolt::window
