// The deletion screen "☆アプリケーションの削除": two questions, the data
// and then the start-up files. The table is not compacted: the entry stays
// empty at its place.
//
// The start-up files go after the table is saved: the screen empties the
// record and names the files; the main loop saves the table and only then
// deletes them (delete_startup_files). A kill in between leaves files of an
// entry that is gone, never an entry whose files are gone, and a save that
// fails leaves both. A start-up file that exists but cannot be deleted
// (write-protected disk, read-only file) is named on row 25 until a key is
// pressed; the record is emptied all the same, so the menu stays as the user
// asked.
#include "menu/screens/settings/application_deletion.h"

#include <string>

#include "menu/model/menu_state.h"
#include "menu/model/startup_files.h"
#include "menu/screens/settings/deletion_failure.h"
#include "menu/ui/keys.h"
#include "menu/ui/sound.h"
#include "menu/ui/window.h"

namespace zolt {

namespace {

constexpr int LEFT = 13, TOP = 6, RIGHT = 67, BOTTOM = 15;

// Reads keys until one of RETURN, ESC and the half-width blank arrives (the
// full-width blank does not count here).
std::string answer(MenuState& state) {
  for (;;) {
    const std::string k = wait_key(state);
    if (k == KEY_RETURN || k == KEY_ESC || k == " ") return k;
  }
}

void free_shortcut(MenuState& state, char letter) {
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (letter >= 'A' && letter <= 'Z') state.shortcut_map[static_cast<std::size_t>(letter - 'A')] = '0';
}

}  // namespace

int delete_application(MenuState& state, int n, std::vector<std::string>& files) {
  files.clear();
  if (n < 1 || n > APP_COUNT) return 0;
  Screen& screen = state.host.screen;
  AppRecord& record = state.table[static_cast<std::size_t>(n)];
  const int launch_class = record.launch_class();
  const std::string autoexec = startup_file_path(state, record, STARTUP_AUTOEXEC);
  const std::string config = startup_file_path(state, record, STARTUP_CONFIG);

  draw_window(state, LEFT, TOP, RIGHT, BOTTOM, WINDOW_FILL);
  int result = 0;
  put_text(screen, 6, 13, state.colours.colour_title, "☆アプリケーションの削除");
  put_text(screen, 15, 23, state.colours.colour_guide, "[ESC]:ｷｬﾝｾﾙ終了 / [RET]:はい / [SPACE]:いいえ");
  put_text(screen, 10, 17, 7, field_text(record.name, sizeof record.name));
  screen.locate(11, 17);
  screen.print(std::string(45, '-'));
  if (launch_class != LAUNCH_CLASS_DUMMY) {
    screen.locate(12, 19);
    screen.print(autoexec);
  }
  if ((record.launch_kind & 2) == 0) {
    screen.locate(13, 19);
    screen.print(config);
  }

  for (;;) {
    screen.set_text_colour(state.colours.colour_emphasis);
    screen.locate(8, 17);
    key_click(state);
    screen.print("以下のアプリケーションのデータを削除します。　");
    if (answer(state) != KEY_RETURN) break;
    if (launch_class == LAUNCH_CLASS_DUMMY) {
      record = AppRecord();
      result = 1;
      break;
    }
    screen.locate(8, 17);
    key_click(state);
    screen.set_text_colour(state.colours.colour_guide);
    screen.print("以下のアプリケーションのファイルを削除します。");
    const std::string k = answer(state);
    if (k == KEY_ESC) continue;
    if (k == KEY_RETURN) {
      files.push_back(autoexec);
      if (launch_class == LAUNCH_CLASS_ZOL) files.push_back(config);
    }
    free_shortcut(state, record.shortcut);
    record = AppRecord();
    result = 1;
    break;
  }

  screen.set_text_colour(7);
  clear_area(state, LEFT, TOP, RIGHT, BOTTOM);
  return result;
}

void delete_startup_files(MenuState& state, const std::vector<std::string>& files) {
  for (const std::string& path : files) delete_if_present(state, path);
}

}  // namespace zolt
