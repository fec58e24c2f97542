// The session's window on the real main menu screen (drawn by the menu's own
// procedures): on the X display that DISPLAY names (bench/window_vs_terminal.sh
// runs it on a 1920 x 1080 Xvfb with a window manager, where the window
// opens at 2x), else under SDL's offscreen video driver.
//
// Budgets: a full 640 x 400 frame composed and presented (every cell
// recomposed, converted, scaled into the window and sent to the X server) in
// at most 2 ms; a tick of the clock (one changed cell) far below that. The
// menu's picture back in the window after the console was shown (what the
// window adds to the menu's start after a launch) is measured too. The
// "scale" counter is the window's scale, "rows" the text rows one frame
// recomposed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/picture/compose.h"
#include "platform/picture/fonts.h"
#include "platform/window/window_display.h"
#include "platform/window_link/frame.h"

#include "main_screen_fixture.h"

namespace {

using namespace zolt;
using namespace zolt::bench;

window::WindowDisplay& display() {
  static window::WindowDisplay* d = [] {
    if (!window::display_available()) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    auto* made = new window::WindowDisplay(window::WindowOptions{});
    std::string error;
    std::vector<std::string> warnings;
    if (!made->start(error, warnings) || !made->open_window(error)) {
      std::fprintf(stderr, "no window: %s\n", error.c_str());
      std::exit(2);
    }
    return made;
  }();
  return *d;
}

int window_scale() {
  SDL_Window* w = SDL_GetWindowFromID(display().window_id());
  int width = 0, height = 0;
  SDL_GetWindowSize(w, &width, &height);
  return width / GRAPHIC_WIDTH;
}

// Every frame different everywhere: palette entry 0 alternates, which
// changes the colour of every cell.
void BM_FullFrameComposedAndPresented(benchmark::State& bench) {
  window::Frame frame = window::frame_of(fixture().host.screen);
  window::WindowDisplay& d = display();
  d.show(window::View::menu, frame);
  int n = 0;
  for (auto _ : bench) {
    frame.palette[0].blue = static_cast<std::uint8_t>(++n & 1);
    d.show(window::View::menu, frame);
  }
  bench.counters["scale"] = window_scale();
}
BENCHMARK(BM_FullFrameComposedAndPresented)->Unit(benchmark::kMillisecond);

void BM_ClockTickPresented(benchmark::State& bench) {
  Screen screen = fixture().host.screen;
  window::Frame frame;
  window::WindowDisplay& d = display();
  window::copy_frame(screen, frame);
  d.show(window::View::menu, frame);
  int n = 0;
  for (auto _ : bench) {
    screen.locate(4, 75);
    screen.print(std::string(1, static_cast<char>('0' + (++n % 10))));
    window::copy_frame(screen, frame);
    d.show(window::View::menu, frame);
  }
}
BENCHMARK(BM_ClockTickPresented)->Unit(benchmark::kMicrosecond);

// The console, then the menu's picture again (with the clock ticked): what
// the window does when the menu comes back after a launch.
void BM_MenuPictureBackAfterTheConsole(benchmark::State& bench) {
  Screen screen = fixture().host.screen;
  window::Frame frame, console;
  window::WindowDisplay& d = display();
  window::copy_frame(screen, frame);
  d.show(window::View::menu, frame);
  int n = 0;
  for (auto _ : bench) {
    bench.PauseTiming();
    d.show(window::View::console, console);
    screen.locate(4, 75);
    screen.print(std::string(1, static_cast<char>('0' + (++n % 10))));
    bench.ResumeTiming();
    window::copy_frame(screen, frame);
    d.show(window::View::menu, frame);
  }
}
BENCHMARK(BM_MenuPictureBackAfterTheConsole)->Unit(benchmark::kMillisecond);

// The composition alone, without SDL.
void BM_FullFrameComposed(benchmark::State& bench) {
  const window::Frame frame = window::frame_of(fixture().host.screen);
  std::string error;
  auto fonts = picture::Fonts::open(picture::find_font_files(), error);
  picture::Composer composer;
  for (auto _ : bench) {
    composer.invalidate();
    bench.counters["rows"] = static_cast<double>(composer.update(frame, *fonts, true).size());
  }
}
BENCHMARK(BM_FullFrameComposed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
