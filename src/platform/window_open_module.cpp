// Opening the window by loading its module with the dynamic loader (see
// window_open.h). Only programs that call load_window_module link this file,
// and with it the dynamic loader's interface.
#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "platform/assembled_front_end.h"
#include "platform/dos.h"
#include "platform/terminal/terminal.h"
#include "platform/window_open.h"

namespace zolt::window {

namespace {

// The window module's factory: beside the program, else in ../lib. The
// module stays loaded for the rest of the program (its front end may live
// until exit). nullptr when it cannot be loaded; error says why.
WindowFactory load_window_factory(std::string& error) {
  const std::string folder = own_program_folder();
  for (const std::string& path : {folder + "/" + WINDOW_MODULE_NAME,
                                  folder + "/../lib/" + WINDOW_MODULE_NAME}) {
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      if (error.empty() && why) error = why;
      continue;
    }
    if (void* entry = dlsym(module, WINDOW_FACTORY_SYMBOL))
      return reinterpret_cast<WindowFactory>(entry);
    error = path + ": no " + WINDOW_FACTORY_SYMBOL;
    dlclose(module);
  }
  if (error.empty()) error = std::string("cannot load ") + WINDOW_MODULE_NAME;
  return nullptr;
}

}  // namespace

// The window's display, input and sound; its console is that of the
// terminal the program was started from, when there is one (the same
// terminal front end that takes over when the window cannot be opened), else
// the window's own console area. nullptr when the module cannot be loaded.
std::unique_ptr<FrontEnd> load_window_module(Clock& clock, const FallbackMaker& fallback) {
  std::string error;
  const WindowFactory factory = load_window_factory(error);
  if (!factory) {
    std::fprintf(stderr, "ZOLT_DISPLAY=window: the window module cannot be loaded (%s); using the terminal\n",
                 error.c_str());
    return nullptr;
  }
  const WindowOptions options = options_from_environment();
  if (!options.terminal_console) return std::unique_ptr<FrontEnd>(factory(clock, options, fallback));
  auto front = std::make_unique<AssembledFrontEnd>();
  FrontEnd& terminal = front->own(make_terminal_front_end(clock));
  FrontEnd& shown = front->own(std::unique_ptr<FrontEnd>(
      factory(clock, options, [&terminal] { return std::make_unique<AssembledFrontEnd>(terminal); })));
  front->use(shown, shown, shown, terminal);
  return front;
}

}  // namespace zolt::window
