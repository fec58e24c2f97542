// zolt-window --control FD [--console]: the window of a session (see
// window_server.h and window_link/window_session.h). The program that
// starts it gives it the control connection FD, on which it answers ready
// (with its socket and, with --console, the path of its console terminal)
// once the display and the fonts are there, or failed with the reason; it
// ends when that
// connection and every client have gone: status 0, or 130 when its user
// closed the window.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/window/window_server.h"
#include "platform/window_link/protocol.h"

int main(int argc, char** argv) {
  zolt::window::ServerOptions options;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--control") == 0 && i + 1 < argc) {
      options.control_fd = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--console") == 0) {
      options.console = true;
    } else {
      std::fprintf(stderr, "usage: %s --control FD [--console]\n", argv[0]);
      return 2;
    }
  }
  if (options.control_fd < 0) {
    std::fprintf(stderr, "usage: %s --control FD [--console]\n", argv[0]);
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // Without a session bus SDL's input method support would have one
  // started (dbus-launch --autolaunch) at every window; none is there to
  // connect to, so none is asked for.
  const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (!bus || !*bus) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  options.window = zolt::window::options_from_environment();
  zolt::window::WindowServer server(options);
  std::string error;
  std::vector<std::string> warnings;
  const auto fail = [&](const std::string& why) {
    zolt::window::send_all(options.control_fd,
                           zolt::window::encode_message(zolt::window::MessageKind::failed, why));
    return 1;
  };
  if (!server.start(error, warnings)) return fail(error);
  // Said once, at the start of the session.
  for (const std::string& w : warnings) std::fprintf(stderr, "ZOLT_DISPLAY=window: %s\n", w.c_str());
  // Ready once the display and the fonts are there: the session's first
  // program starts while the window opens (what it sends waits in the
  // socket meanwhile).
  if (!zolt::window::send_all(options.control_fd, zolt::window::encode_message(zolt::window::MessageKind::ready,
                                                                               zolt::window::encode_ready(server.ready()))))
    return 1;
  if (!server.open_window(error)) {
    std::fprintf(stderr, "ZOLT_DISPLAY=window: %s\n", error.c_str());
    return 1;
  }
  return server.run();
}
