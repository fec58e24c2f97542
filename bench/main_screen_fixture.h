// The main menu screen as the menu's own procedures draw it (Japanese
// entries on every row), over a drive that is never touched: the state the
// screen benchmarks measure.
#pragma once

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

namespace zolt::bench {

// A menu program's state over a drive that is never touched.
struct MenuFixture {
  MenuFixture()
      : dos(drives()), front(clock), host(dos, front, clock, processes), state(host) {
    const char* names[] = {"日付と時刻を表示する", "マウスとサウンドを組み込む", "――　ＺＯＬで再起動する例　――",
                           "ＺＯＬで再起動（ノーマル）", "別システムで再起動（Ｖ６２）", "ファイルの一覧",
                           "☆ゲーム：シューティング☆", "ワープロ　一太郎", "表計算ソフト", "通信ソフト"};
    for (int n = 1; n <= 10; ++n) {
      AppRecord& r = state.table[n];
      r.launch_kind = n == 3 ? 3 : 2;
      set_field(r.name, sizeof r.name, names[n - 1]);
      set_field(r.category, sizeof r.category, "ユーティリティ");
      set_field(r.directory, sizeof r.directory, "C:\\APPS\\X");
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

inline MenuFixture& fixture() {
  static auto* f = new MenuFixture();   // built once for all benchmarks
  return *f;
}

}  // namespace zolt::bench
