// The window's console: a pseudo-terminal on which the session's outside
// programs run (the hand-over batch and what it runs, the command shell, the
// editor, ZOL, the launcher's and the menu's console text), with libvterm as
// the terminal emulator behind it. The window draws its screen as a frame in
// the 80 x 25 grid with its own fonts, and types the window's keys into it.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/console_decoder.h"
#include "platform/window_link/frame.h"

struct VTerm;
struct VTermScreen;

namespace zolt::window {

// The terminal emulator alone: the bytes that programs write go in, its
// screen comes out as a frame, and keys become the bytes that a terminal
// sends (handed to the sink).
class ConsoleEmulator {
 public:
  using Sink = std::function<void(std::string_view bytes)>;
  explicit ConsoleEmulator(Sink to_programs);
  ~ConsoleEmulator();
  ConsoleEmulator(const ConsoleEmulator&) = delete;
  ConsoleEmulator& operator=(const ConsoleEmulator&) = delete;

  // What a program wrote (UTF-8 or Shift-JIS, see console_decoder.h).
  void write(std::string_view bytes);
  // The screen blank and the cursor home, as an outside program starts.
  void clear();
  // Something changed on its screen since the last draw.
  bool changed() const { return changed_; }
  // The screen as a frame: each cell's character in the text colour nearest
  // to its foreground, over a graphic page filled with the palette entry
  // nearest to its background (the PC-98's default palette); the cursor.
  void draw(Frame& frame);
  // A key or text event of the window, typed into the terminal.
  void type(const SDL_Event& event);

  // For the callbacks.
  void mark_changed() { changed_ = true; }
  void set_cursor_visible(bool visible) { cursor_visible_ = visible; changed_ = true; }
  void set_cursor_block(bool block) { cursor_block_ = block; changed_ = true; }
  void send(std::string_view bytes) { to_programs_(bytes); }

 private:
  Sink to_programs_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  ConsoleDecoder decoder_;
  bool changed_ = true;
  bool cursor_visible_ = true, cursor_block_ = false;
  bool text_taken_ = false;   // the last event was a key with CTRL or Alt that typed itself
};

// The nearest of the eight text colours, and of the palette's sixteen
// entries, to a colour on the 0-255 scale.
int nearest_text_colour(std::uint8_t r, std::uint8_t g, std::uint8_t b);
int nearest_palette_entry(const std::array<PaletteEntry, 16>& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b);

// The emulator on a pseudo-terminal of 80 x 25 (UTF-8 line editing on).
class ConsoleTerminal {
 public:
  // nullptr, and error set, when no pseudo-terminal can be had.
  static std::unique_ptr<ConsoleTerminal> open(std::string& error);
  ~ConsoleTerminal();
  ConsoleTerminal(const ConsoleTerminal&) = delete;
  ConsoleTerminal& operator=(const ConsoleTerminal&) = delete;

  // The terminal's device path, which the session opens as its own.
  const std::string& path() const { return path_; }
  int fd() const { return master_; }
  // Takes what the programs wrote since (non-blocking); true when anything came.
  bool read_output();
  ConsoleEmulator& emulator() { return *emulator_; }
  // Keys typed ahead that no program has read are dropped: the program they
  // were typed for has ended.
  void drop_typed_ahead();
  // The session on the terminal is interrupted as Ctrl+C does (SIGINT to its
  // foreground process group).
  void interrupt();

 private:
  ConsoleTerminal() = default;
  int master_ = -1, slave_ = -1;
  std::string path_;
  std::unique_ptr<ConsoleEmulator> emulator_;
};

}  // namespace zolt::window
