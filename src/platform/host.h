// The host as the programs see it: DOS services, the screen model with its
// front end, the key queue, the clock, tones and processes, bundled in one
// object that is passed by reference.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/frontend.h"
#include "platform/keys.h"
#include "platform/processes.h"
#include "platform/screen.h"
#include "platform/terminal/terminal_image.h"

namespace zolt {

// Longest wait of one poll that finds no key (milliseconds).
inline constexpr int POLL_WAIT_MS = 50;

class Host {
 public:
  Host(Dos& dos, FrontEnd& front, Clock& clock, Processes& processes);

  Dos& dos;
  Screen screen;
  FrontEnd& front;
  Clock& clock;
  Processes& processes;

  // -- key queue -----------------------------------------------------------
  // Shows the screen, then takes the next waiting key: "" when none. The
  // state that came with the key is what shift_state reads afterwards.
  // Pasted text is dropped unless a field takes it (accept_pasted_text): a
  // paste can never confirm a dialog or act as a key of the menu.
  std::string read_key();
  std::uint8_t shift_state() const { return shift_state_; }
  // Of the key read last: the digit key it came from where the front end
  // knows it (KeyEvent::digit_key, 0 = not known), and whether it was pasted
  // text.
  char digit_key() const { return digit_key_; }
  bool key_was_pasted() const { return pasted_; }
  // Whether read_key hands out pasted text; returns the setting before.
  bool accept_pasted_text(bool accept) {
    const bool before = accept_paste_;
    accept_paste_ = accept;
    return before;
  }
  // Shows the screen and waits up to max_ms (at most POLL_WAIT_MS is
  // sensible) for a key, without taking it. Programs never spin: every loop
  // that polls calls this when read_key found nothing.
  void wait_for_input(int max_ms = POLL_WAIT_MS);

  // -- sound, console ------------------------------------------------------
  void play(const Sound& sound) { front.play(sound); }
  void console_write(const std::string& sjis) { front.console_write(sjis); }

  // -- commands ------------------------------------------------------------
  // Runs a command line through the interpreter (the front end leaves the
  // full screen around it).
  int run_command_line(const std::string& line) { return processes.run_command_line(line); }

 private:
  std::uint8_t shift_state_ = 0;
  char digit_key_ = 0;
  bool pasted_ = false;
  bool accept_paste_ = false;
};

// What a program's main makes: the drive map from the environment (a
// malformed ZOLT_DRIVES ends the program with a one-line message), the front
// end chosen by ZOLT_DISPLAY (terminal | window | none; default terminal when
// standard output is a terminal, else none), the system clock and real
// processes.
struct HostBundle {
  // Declared so that each member outlives the ones that refer to it
  // (members are destroyed in reverse order): the front end holds the clock.
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<FrontEnd> front;
  std::unique_ptr<Processes> processes;
  std::unique_ptr<Host> host;
};
// terminal_image: how the program shows the picture in a terminal that can
// show images (nullptr: cells only; see terminal/terminal_image.h).
HostBundle make_host(terminal::TerminalImageMaker terminal_image = nullptr);

// The front end chosen by ZOLT_DISPLAY; the one place where that choice is made.
// "window": the client of the session's window that ZOLT_WINDOW names (see
// window_link/window_session.h, which the programs' mains begin), with the
// default front end's console for console text; when there is none or it
// cannot be reached, a line on standard error says so and the default is
// used. The none front end of a program takes its keys from the key script
// that ZOLT_KEYS names (see key_script.h) and waits in real time; when the
// script is exhausted and the program waits for a key, it prints
// "no more keys in ZOLT_KEYS" to standard error and ends the program with
// exit status 3. An unreadable script or a bad line ends it with status 1.
std::unique_ptr<FrontEnd> make_front_end(Clock& clock, terminal::TerminalImageMaker terminal_image = nullptr);

}  // namespace zolt
