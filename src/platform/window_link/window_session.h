// The session's window (ZOLT_DISPLAY=window): the first program of a session
// (ZOLT306, or ZOLT_EXE.EXE started alone) starts the window program
// zolt-window beside it once, and every program it starts finds that window
// through ZOLT_WINDOW (the path of its socket), so the window lives as long
// as the session, across launches.
//
// When the session has no terminal (standard input or output is not one),
// or ZOLT_WINDOW_CONSOLE=window asks for it, the session runs on the
// window's console terminal: this process forks, and the child, in a
// session of its own with that terminal as its controlling terminal and as
// standard input, output and error, goes on to be the program; the parent
// only waits for it, passes on the signals it gets (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT) and ends with its status. Every outside program then runs in the
// window, as in a terminal.
//
// When the window cannot be had: one line on standard error says why and
// the terminal is used (ZOLT_DISPLAY=terminal for the rest of the session);
// without a terminal either, the line also goes to the system log when
// standard error is no terminal, and the program ends with status 1.
#pragma once

#include <memory>
#include <string>

namespace zolt::window {

inline constexpr const char* WINDOW_PROGRAM_NAME = "zolt-window";

class WindowSession {
 public:
  // Begins the session's window when ZOLT_DISPLAY=window asks for one and
  // this program is not already inside a session (ZOLT_WINDOW unset);
  // nullptr otherwise, or when the terminal is used instead. Only a program
  // that has started nothing yet may call it.
  static std::unique_ptr<WindowSession> begin();
  ~WindowSession();
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // True once the user has closed the window (or it has gone).
  bool closed();

 private:
  explicit WindowSession(int control) : control_(control) {}
  int control_ = -1;
  bool closed_ = false;
};

}  // namespace zolt::window
