// The host bundle and the one place where the front end is chosen.
#include "platform/host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/assembled_front_end.h"
#include "platform/dos.h"
#include "platform/headless.h"
#include "platform/key_script.h"
#include "platform/terminal/terminal.h"
#include "platform/window_module.h"

namespace zolt {

Host::Host(Dos& dos_, FrontEnd& front_, Clock& clock_, Processes& processes_)
    : dos(dos_), front(front_), clock(clock_), processes(processes_) {}

std::string Host::read_key() {
  front.present(screen);
  auto key = front.take_key();
  if (!key) return {};
  shift_state_ = key->state;
  return std::move(key->code);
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

// The window module's factory: beside the program, else in ../lib. The
// module stays loaded for the rest of the program (its front end may live
// until exit). nullptr when it cannot be loaded; error says why.
window::WindowFactory load_window_factory(std::string& error) {
  const std::string folder = own_program_folder();
  for (const std::string& path : {folder + "/" + window::WINDOW_MODULE_NAME,
                                  folder + "/../lib/" + window::WINDOW_MODULE_NAME}) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      if (error.empty() && why) error = why;
      continue;
    }
    if (void* entry = dlsym(module, window::WINDOW_FACTORY_SYMBOL))
      return reinterpret_cast<window::WindowFactory>(entry);
    error = path + ": no " + window::WINDOW_FACTORY_SYMBOL;
    dlclose(module);
  }
  if (error.empty()) error = std::string("cannot load ") + window::WINDOW_MODULE_NAME;
  return nullptr;
}

// The window's display, input and sound; its console is that of the
// terminal the program was started from, when there is one (the same
// terminal front end that takes over when the window cannot be opened), else
// the window's own console area. nullptr when the module cannot be loaded.
std::unique_ptr<FrontEnd> make_window_front_end(Clock& clock,
                                                const std::function<std::unique_ptr<FrontEnd>()>& fallback) {
  std::string error;
  const window::WindowFactory factory = load_window_factory(error);
  if (!factory) {
    std::fprintf(stderr, "ZOLT_DISPLAY=window: the window module cannot be loaded (%s); using the terminal\n",
                 error.c_str());
    return nullptr;
  }
  const window::WindowOptions options = window::options_from_environment();
  if (!options.terminal_console) return std::unique_ptr<FrontEnd>(factory(clock, options, fallback));
  auto front = std::make_unique<AssembledFrontEnd>();
  FrontEnd& terminal = front->own(make_terminal_front_end(clock));
  FrontEnd& shown = front->own(std::unique_ptr<FrontEnd>(
      factory(clock, options, [&terminal] { return std::make_unique<AssembledFrontEnd>(terminal); })));
  front->use(shown, shown, shown, terminal);
  return front;
}

}  // namespace

// ZOLT_DISPLAY=terminal | window | none. Unset or empty: the terminal when
// standard output is a terminal, else none. "window" without a display, or
// without its module: a line says so and the default is used. Any other
// value: a line names it and the default is used.
std::unique_ptr<FrontEnd> make_front_end(Clock& clock) {
  const char* value = std::getenv("ZOLT_DISPLAY");
  const std::string display = value ? value : "";
  const auto fallback = [&clock]() -> std::unique_ptr<FrontEnd> {
    if (isatty(STDOUT_FILENO)) return make_terminal_front_end(clock);
    return make_none_front_end(clock);
  };
  if (display == "terminal") return make_terminal_front_end(clock);
  if (display == "none") return make_none_front_end(clock);
  if (display == "window") {
    if (window::display_available()) {
      if (auto front = make_window_front_end(clock, fallback)) return front;
    } else {
      std::fputs("ZOLT_DISPLAY=window: no display (DISPLAY and WAYLAND_DISPLAY are unset); using the terminal\n",
                 stderr);
    }
  } else if (!display.empty()) {
    std::fprintf(stderr, "ZOLT_DISPLAY=%s is not known (terminal, window, none); using the default\n",
                 display.c_str());
  }
  return fallback();
}

HostBundle make_host() {
  HostBundle bundle;
  bundle.dos = std::make_unique<Dos>(DriveMap::from_environment_or_exit());
  bundle.clock = std::make_unique<SystemClock>();
  bundle.front = make_front_end(*bundle.clock);
  bundle.processes = std::make_unique<HostProcesses>(*bundle.dos, bundle.front.get());
  bundle.host = std::make_unique<Host>(*bundle.dos, *bundle.front, *bundle.clock, *bundle.processes);
  return bundle;
}

}  // namespace zolt
