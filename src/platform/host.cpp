// The host bundle and the one place where the front end is chosen.
#include "platform/host.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "platform/terminal/terminal.h"
#include "platform/window_link/window_client.h"

namespace zolt {

Host::Host(Dos& dos_, FrontEnd& front_, Clock& clock_, Processes& processes_)
    : dos(dos_), front(front_), clock(clock_), processes(processes_) {}

std::string Host::read_key() {
  front.present(screen);
  for (;;) {
    auto key = front.take_key();
    if (!key) return {};
    if (key->pasted && !accept_paste_) continue;   // a paste outside a field
    shift_state_ = key->state;
    digit_key_ = key->digit_key;
    pasted_ = key->pasted;
    return std::move(key->code);
  }
}

// The wait is kept within 0-100 ms whatever is asked, so that no caller can
// make the clock, the idle timer or the timed launch stand still.
void Host::wait_for_input(int max_ms) {
  front.present(screen);
  front.wait_input(std::clamp(max_ms, 0, 100));
}

namespace {

// The none front end of a real program: the key script of ZOLT_KEYS over the
// system clock, in real time. No ZOLT_KEYS: an empty script. A file that
// cannot be read or holds a bad line ends the program with a message
// (status 1), as a malformed ZOLT_DRIVES does.
std::unique_ptr<FrontEnd> make_none_front_end(Clock& clock) {
  auto front = std::make_unique<HeadlessFrontEnd>(clock);
  front->set_real_time(true);
  const char* file = std::getenv("ZOLT_KEYS");
  if (file && *file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "ZOLT_KEYS: cannot read %s\n", file);
      std::exit(1);
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::string error;
    const auto steps = parse_key_script(text.str(), error);
    if (!steps) {
      std::fprintf(stderr, "ZOLT_KEYS %s: %s\n", file, error.c_str());
      std::exit(1);
    }
    load_key_script(*front, *steps);
  }
  return front;
}

}  // namespace

// ZOLT_DISPLAY=terminal | window | none. Unset or empty: the terminal when
// standard output is a terminal, else none. "window" without the session's
// window: a line says so and the default is used. Any other value: a line
// names it and the default is used.
std::unique_ptr<FrontEnd> make_front_end(Clock& clock, terminal::TerminalImageMaker terminal_image) {
  const char* value = std::getenv("ZOLT_DISPLAY");
  const std::string display = value ? value : "";
  const auto fallback = [&clock, terminal_image]() -> std::unique_ptr<FrontEnd> {
    if (isatty(STDOUT_FILENO)) return make_terminal_front_end(clock, terminal_image);
    return make_none_front_end(clock);
  };
  if (display == "terminal") return make_terminal_front_end(clock, terminal_image);
  if (display == "none") return make_none_front_end(clock);
  if (display == "window") {
    const char* socket = std::getenv("ZOLT_WINDOW");
    std::string error = "this program has no window of a session (ZOLT_WINDOW is unset)";
    if (socket && *socket) {
      if (auto front = window::connect_window(socket, fallback(), error)) return front;
    }
    std::fprintf(stderr, "ZOLT_DISPLAY=window: %s; using the terminal\n", error.c_str());
  } else if (!display.empty()) {
    std::fprintf(stderr, "ZOLT_DISPLAY=%s is not known (terminal, window, none); using the default\n",
                 display.c_str());
  }
  return fallback();
}

HostBundle make_host(terminal::TerminalImageMaker terminal_image) {
  HostBundle bundle;
  bundle.dos = std::make_unique<Dos>(DriveMap::from_environment_or_exit());
  bundle.clock = std::make_unique<SystemClock>();
  bundle.front = make_front_end(*bundle.clock, terminal_image);
  bundle.processes = std::make_unique<HostProcesses>(*bundle.dos, bundle.front.get());
  bundle.host = std::make_unique<Host>(*bundle.dos, *bundle.front, *bundle.clock, *bundle.processes);
  return bundle;
}

}  // namespace zolt
