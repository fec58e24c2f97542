// The missing-file error screens after a failed launch preparation, and the
// screen after a hand-over file could not be written.
#include <string>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/model/startup_files.h"
#include "menu/model/write_failure.h"
#include "menu/screens/launch/launch.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"

namespace zolt {

namespace {

// The window every error screen uses (content rectangle).
constexpr int LEFT = 13, TOP = 6, RIGHT = 67, BOTTOM = 16;

const char* const TITLE = "☆ＺＯＬＴエラーヘルプ";
const char* const GUIDE = "Hit Any Key.";

struct Line {
  int row;
  int col;
  int colour;
  std::string text;
};

const AppRecord& record_of(const MenuState& state, int n) {
  if (n < 1 || n > APP_COUNT) return state.table[0];
  return state.table[n];
}

// Draws the window with its lines, beeps, discards the keys typed ahead,
// waits for one key (consumed without effect) and blanks the window's text.
void run_error_screen(MenuState& state, const std::vector<Line>& lines) {
  Screen& screen = state.host.screen;
  draw_window(state, LEFT, TOP, RIGHT, BOTTOM, WINDOW_FILL);
  for (const Line& line : lines) {
    screen.locate(line.row, line.col);
    screen.set_text_colour(line.colour);
    screen.print(line.text);
  }
  error_beep(state);
  flush_keys(state);
  wait_key(state);
  screen.set_text_colour(7);
  clear_area(state, LEFT, TOP, RIGHT, BOTTOM);
}

// The record's name, all 32 characters as stored, underlined.
std::vector<Line> record_lines(const AppRecord& record) {
  return {
      {11, 18, 7, field_text(record.name, sizeof record.name)},
      {12, 18, 7, std::string(45, '-')},
  };
}

}  // namespace

void show_zol_launch_error(MenuState& state, int error, int n) {
  const AppRecord& record = record_of(state, n);
  const ColourScheme& c = state.colours;
  std::vector<Line> lines{
      {6, 13, c.colour_title, TITLE},
      {8, 15, c.colour_emphasis, "以下のファイルのいずれかが見つからない為、"},
      {9, 15, c.colour_emphasis, "ＺＯＬブート(アプリの起動)が実行できません。"},
  };
  for (Line& line : record_lines(record)) lines.push_back(line);
  // Both paths of the pair, whichever of them is missing.
  const int first = error == ZOL_STARTUP_FILE_MISSING ? STARTUP_AUTOEXEC : SYSTEM_IO;
  const int second = error == ZOL_STARTUP_FILE_MISSING ? STARTUP_CONFIG : SYSTEM_MSDOS;
  lines.push_back({13, 20, 7, startup_file_path(state, record, first)});
  lines.push_back({14, 20, 7, startup_file_path(state, record, second)});
  lines.push_back({16, 56, c.colour_guide, GUIDE});
  run_error_screen(state, lines);
}

void show_batch_launch_error(MenuState& state, int error, int n) {
  // A failed write has been shown already by the preparation itself (and its
  // partial files removed); here only the clean-up is repeated.
  if (error == LAUNCH_WRITE_FAILED) {
    remove_stale_files(state);
    return;
  }
  const AppRecord& record = record_of(state, n);
  const ColourScheme& c = state.colours;
  std::vector<Line> lines{{6, 13, c.colour_title, TITLE}};
  if (error == BATCH_AUTOEXEC_MISSING) {
    lines.push_back({8, 15, c.colour_emphasis, "以下のファイルが見つからない為、"});
    lines.push_back({9, 15, c.colour_emphasis, "アプリケーションの起動ができません。"});
    for (Line& line : record_lines(record)) lines.push_back(line);
    lines.push_back({13, 20, 7, startup_file_path(state, record, STARTUP_AUTOEXEC)});
  } else {
    lines.push_back({8, 15, c.colour_emphasis, "デバイス定義ファイルのいずれかが欠落しています。"});
    lines.push_back({9, 15, c.colour_emphasis, "したがって、アプリケーションの起動ができません。"});
    lines.push_back({11, 15, 7, "『キャラクタデバイスの編集(Roll Up)』を行って、"});
    lines.push_back({12, 15, 7, "定義ファイルを再度作成して下さい。"});
    lines.push_back({14, 15, 7, "定義ファイルはファイラ等で勝手に削除しないで下さい。"});
  }
  lines.push_back({16, 56, c.colour_guide, GUIDE});
  run_error_screen(state, lines);
  remove_stale_files(state);
}

void show_handover_write_error(MenuState& state, const std::string& path, bool for_command, int error) {
  const ColourScheme& c = state.colours;
  run_error_screen(state, {
      {6, 13, c.colour_title, TITLE},
      {8, 15, c.colour_emphasis, "以下のファイルの読み書きができない為、"},
      {9, 15, c.colour_emphasis,
       for_command ? "外部コマンドの実行ができません。" : "アプリケーションの起動ができません。"},
      {11, 18, 7, path},
      {13, 15, 7, write_failure_sentence(classify_write_failure(state.host.dos, path, error))},
      {16, 56, c.colour_guide, GUIDE},
  });
}

}  // namespace zolt
