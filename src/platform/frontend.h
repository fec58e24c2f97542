// A front end shows the screen model, delivers keys, rings sounds and writes
// console text. It is made of four parts, each a small adapter interface
// whose members do nothing by default:
//   DisplayAdapter  the full screen: showing the model, leaving it around
//                   outside commands
//   InputAdapter    the keys of the full screen
//   SoundAdapter    the sounds
//   ConsoleAdapter  console text and console reads outside the full screen
// There are three front ends: terminal (the default on a terminal), window
// (ZOLT_DISPLAY=window: the session's window shows the screen and sends the
// keys, see window_link/window_client.h; console text goes to the terminal
// the session runs on) and none (headless, for tests). The front end is
// chosen in one place only: make_front_end in host.cpp.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/pc98_keys.h"
#include "platform/screen.h"
#include "platform/sound.h"

namespace zolt {

class DisplayAdapter {
 public:
  virtual ~DisplayAdapter() = default;
  // Shows the screen model as it is now (entering the full screen the first
  // time). Writes only what changed since the last call.
  virtual void present(const Screen&) {}
  // Around every outside command: leave the full screen so that the command
  // owns the terminal, and come back (the next present repaints everything).
  virtual void leave_full_screen() {}
  virtual void enter_full_screen() {}
};

class InputAdapter {
 public:
  virtual ~InputAdapter() = default;
  // Waits up to timeout_ms (0 = just look) for a key to be available; true
  // when one is. Never consumes it.
  virtual bool wait_input(int /*timeout_ms*/) { return false; }
  // Takes the next key, if any, without waiting.
  virtual std::optional<KeyEvent> take_key() { return std::nullopt; }
  // What to do when the user closes the program's window, before the
  // program ends as by Ctrl+C (the menu saves its data files); nullptr for
  // nothing. Front ends without a window of their own never run it.
  virtual void set_close_action(std::function<void()> /*action*/) {}
};

class SoundAdapter {
 public:
  virtual ~SoundAdapter() = default;
  // Rings a sound; never waits for it to end.
  virtual void play(const Sound&) {}
};

class ConsoleAdapter {
 public:
  virtual ~ConsoleAdapter() = default;
  // Console text outside the full screen (messages, prompts). Shift-JIS in,
  // shown as the front end can; plain console text scrolls.
  virtual void console_write(std::string_view /*sjis*/) {}
  // One line typed with echo, ended by RETURN (without it), in Shift-JIS.
  virtual std::string console_read_line() { return {}; }
  // One key press without echo (ESC when there is no keyboard).
  virtual KeyEvent console_read_key() { return pc98::byte_key(pc98::control::esc); }
};

// The whole front end as the programs use it: one of each part. A front end
// of one piece (terminal, headless) implements all four; an assembled one
// (see host.cpp) hands each part to the adapter chosen for it.
class FrontEnd : public DisplayAdapter, public InputAdapter, public SoundAdapter, public ConsoleAdapter {};

}  // namespace zolt
