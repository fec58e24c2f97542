// The window front end on the real main menu screen (drawn by the menu's own
// procedures), under SDL's offscreen video driver when no display is set.
//
// Budgets: a full 640 x 400 frame composed and presented (the texture
// brought up to date, scaled into the window and shown) in at most 2 ms; a
// tick of the clock (one changed cell) far below that. The "cells" counter
// is the number of text rows that one frame recomposed.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "menu/model/menu_state.h"
#include "menu/program/main_screen.h"
#include "menu/program/start_up.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/picture/compose.h"
#include "platform/picture/fonts.h"
#include "platform/window/window_front_end.h"

#include "main_screen_fixture.h"

namespace {

using namespace zolt;
using namespace zolt::bench;


std::unique_ptr<FrontEnd> window_front(Clock& clock) {
  if (!window::display_available()) ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  return window::make_window_front_end(clock, {}, [&clock] { return std::make_unique<HeadlessFrontEnd>(clock); });
}

// Every frame different everywhere: palette entry 0 alternates, which
// changes the colour of every cell.
void BM_FullFrameComposedAndPresented(benchmark::State& bench) {
  MenuFixture& f = fixture();
  Screen screen = f.host.screen;
  auto front = window_front(f.clock);
  front->present(screen);
  int n = 0;
  for (auto _ : bench) {
    screen.set_palette(0, 0, 0, ++n & 1);
    front->present(screen);
  }
}
BENCHMARK(BM_FullFrameComposedAndPresented)->Unit(benchmark::kMillisecond);

void BM_ClockTickPresented(benchmark::State& bench) {
  MenuFixture& f = fixture();
  Screen screen = f.host.screen;
  auto front = window_front(f.clock);
  front->present(screen);
  int n = 0;
  for (auto _ : bench) {
    screen.locate(4, 75);
    screen.print(std::string(1, static_cast<char>('0' + (++n % 10))));
    front->present(screen);
  }
}
BENCHMARK(BM_ClockTickPresented)->Unit(benchmark::kMicrosecond);

// The composition alone, without SDL.
void BM_FullFrameComposed(benchmark::State& bench) {
  MenuFixture& f = fixture();
  std::string error;
  auto fonts = picture::Fonts::open(picture::find_font_files(), error);
  picture::Composer composer;
  for (auto _ : bench) {
    composer.invalidate();
    bench.counters["cells"] = static_cast<double>(composer.update(f.host.screen, *fonts, true).size());
  }
}
BENCHMARK(BM_FullFrameComposed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
