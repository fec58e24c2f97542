// The terminal renderer on the real main menu screen (drawn by the menu's own
// procedures with Japanese entries on every row).
//
// Budgets: a full 80 x 25 frame at most 16 KB and 1 ms to produce (capture of
// the screen model included); one changed cell at most 40 bytes. The
// "bytes" counter is the size of one frame's output.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "menu/model/menu_state.h"
#include "menu/program/main_screen.h"
#include "menu/ui/window.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/terminal/terminal_output.h"

#include "main_screen_fixture.h"

namespace {

using namespace zolt;
using namespace zolt::bench;
using namespace zolt::terminal;


void full_frame(benchmark::State& bench, ColourDepth depth, bool with_dialog) {
  MenuFixture& f = fixture();
  Screen screen = f.host.screen;
  if (with_dialog) {
    MenuState& s = f.state;
    Screen saved = s.host.screen;
    draw_window(s, 20, 9, 60, 14, WINDOW_FILL);
    s.host.screen.locate(9, 22);
    s.host.screen.set_text_colour(2);
    s.host.screen.print("☆ＺＯＬＴの終了確認");
    s.host.screen.locate(11, 24);
    s.host.screen.set_text_colour(3);
    s.host.screen.print("ＺＯＬＴを終了してもいいですか？");
    screen = s.host.screen;
    s.host.screen = saved;
  }
  std::size_t bytes = 0;
  for (auto _ : bench) {
    TerminalState term;   // nothing known: everything is written
    const std::string out = render_frame(term, capture_frame(screen), depth);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FullFrameDirectColour(benchmark::State& s) { full_frame(s, ColourDepth::direct, false); }
void BM_FullFrame256Colours(benchmark::State& s) { full_frame(s, ColourDepth::indexed256, false); }
void BM_FullFrameWithDialog(benchmark::State& s) { full_frame(s, ColourDepth::direct, true); }

// The clock's last digit changes between two frames.
void BM_OneChangedCell(benchmark::State& bench) {
  MenuFixture& f = fixture();
  Screen screen = f.host.screen;
  TerminalState term;
  render_frame(term, capture_frame(screen), ColourDepth::direct);
  const int row = 4, col = 75;
  const int colour = screen.cell(row, col).colour;
  std::size_t bytes = 0;
  int digit = 0;
  for (auto _ : bench) {
    screen.locate(row, col);
    screen.set_text_colour(colour);
    screen.print(std::string(1, static_cast<char>('0' + digit)));
    digit = (digit + 1) % 10;
    const std::string out = render_frame(term, capture_frame(screen), ColourDepth::direct);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
}

// A row's text rewritten in another colour (the cursor bar moving on).
void BM_OneChangedRow(benchmark::State& bench) {
  MenuFixture& f = fixture();
  Screen screen = f.host.screen;
  TerminalState term;
  render_frame(term, capture_frame(screen), ColourDepth::direct);
  std::size_t bytes = 0;
  int colour = 0;
  for (auto _ : bench) {
    screen.set_text_colour(colour);
    screen.locate(list_text_row(2), 8);
    screen.print("マウスとサウンドを組み込む");
    colour ^= 7;
    const std::string out = render_frame(term, capture_frame(screen), ColourDepth::direct);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  bench.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_FullFrameDirectColour)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrame256Colours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullFrameWithDialog)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneChangedCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneChangedRow)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
