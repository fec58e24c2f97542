// The terminal restored on every way out: normal end (also through exit()),
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal whose default ends
// the program (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
// SIGPIPE), the crash signals (best effort), SIGTSTP
// with the full screen back on SIGCONT, and a repaint on SIGWINCH. The modes
// of the terminal's picture go with the rest.
//
// Signal handlers can reach nothing but static state, so this file keeps the
// one piece of process-wide state of the front end: the terminal's modes and
// whether the full screen is up. Everything in it is written before the
// handlers can run or is a sig_atomic_t.
#pragma once

#include <termios.h>

namespace zolt::terminal {

// Installs the handlers (once per process; later calls update the modes)
// for the terminal on in_fd / out_fd: cooked is the mode to restore, raw the
// full screen's; cooked null when input is no terminal (no modes to set).
void install_signal_handlers(int in_fd, int out_fd, const termios* cooked, const termios* raw);

// Whether the full screen is up: only then do the handlers restore the
// terminal (and bring it back after SIGCONT).
void set_full_screen_active(bool active);

// The modes the picture has set in the terminal (sixel display mode) and
// what undoes them: written with the rest on every way out (off, before the
// full screen is left) and after SIGCONT (on). Both are constants that live
// as long as the program (string literals); nullptr: none.
void set_picture_modes(const char* on, const char* off);

// Read end of a pipe that becomes readable after SIGWINCH and SIGCONT (for
// poll); -1 before the handlers are installed.
int signal_wake_fd();

// Empties the wake pipe (the request stays for take_repaint_request).
void drain_signal_wake();

// True once after each SIGWINCH or SIGCONT: the terminal must be measured
// and repainted. Empties the wake pipe.
bool take_repaint_request();

}  // namespace zolt::terminal
