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

#include "menu/core/main_screen.h"
#include "menu/core/menu_state.h"
#include "menu/core/start_up.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/window/compose.h"
#include "platform/window/fonts.h"
#include "platform/window/window_front_end.h"

namespace {

using namespace zolt;

struct MenuFixture {
  MenuFixture() : dos(drives()), front(clock), host(dos, front, clock, processes), state(host) {
    const char* names[] = {"日付と時刻を表示する", "マウスとサウンドを組み込む", "――　ＺＯＬで再起動する例　――",
                           "ＺＯＬで再起動（ノーマル）", "別システムで再起動（Ｖ６２）", "ファイルの一覧",
                           "☆ゲーム：シューティング☆", "ワープロ　一太郎", "表計算ソフト", "通信ソフト"};
    for (int n = 1; n <= 10; ++n) {
      AppRecord& r = state.table[n];
      r.launch_kind = n == 3 ? 3 : 2;
      set_field(r.name, sizeof r.name, names[n - 1]);
      set_field(r.category, sizeof r.category, "ユーティリティ");
      set_field(r.extension, sizeof r.extension, "BAT");
      r.shortcut = static_cast<char>('A' + n);
    }
    state.title_line = "ＺＯＬＴ <<Version 3.06>>";
    setup_screen(state);
    draw_menu_first(state);
  }
  static DriveMap drives() {
    std::string error;
    return *DriveMap::parse("C=/nonexistent/zolt-bench", "/", error);
  }
  ManualClock clock{DateTime{2026, 12, 20, 12, 34, 56, 0}};
  Dos dos;
  HeadlessFrontEnd front;
  RecordingProcesses processes;
  Host host;
  MenuState state;
};

MenuFixture& fixture() {
  static auto* f = new MenuFixture();
  return *f;
}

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
  auto fonts = window::Fonts::open(window::find_font_files(), error);
  window::Composer composer;
  for (auto _ : bench) {
    composer.invalidate();
    bench.counters["cells"] = static_cast<double>(composer.update(f.host.screen, *fonts, true).size());
  }
}
BENCHMARK(BM_FullFrameComposed)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
