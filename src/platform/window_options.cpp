#include "platform/window_options.h"

#include <cstdlib>
#include <cstring>

namespace zolt::window {
namespace {

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

}  // namespace

WindowOptions options_from_environment() {
  WindowOptions options;
  options.aspect_4_3 = env_is("ZOLT_ASPECT", "4:3");
  options.click = env_is("ZOLT_CLICK", "1");
  if (const char* path = std::getenv("ZOLT_SNAPSHOT")) options.snapshot_path = path;
  if (const char* path = std::getenv("ZOLT_WINDOW_TRACE")) options.trace_path = path;
  return options;
}

bool display_available() {
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("DISPLAY") || set("WAYLAND_DISPLAY") || env_is("SDL_VIDEODRIVER", "offscreen") ||
         env_is("SDL_VIDEODRIVER", "dummy");
}

}  // namespace zolt::window
