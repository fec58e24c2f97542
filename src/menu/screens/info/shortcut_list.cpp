// The shortcut key list (SHIFT+HELP).
#include "menu/screens/info/shortcut_list.h"

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr std::size_t ENTRY_WIDTH = 32;

}  // namespace

std::array<std::string, 26> shortcut_entries(const MenuState& state) {
  std::array<std::string, 26> entries;
  entries.fill(std::string(ENTRY_WIDTH, ' '));
  for (int n = 1; n <= APP_COUNT; ++n) {
    const AppRecord& record = state.table[static_cast<std::size_t>(n)];
    const std::string letter = sjis::upper_ascii(trim(std::string(1, record.shortcut)));
    // A field that holds no letter (only a damaged table has one) names no
    // entry of the list.
    if (letter.empty() || letter[0] < 'A' || letter[0] > 'Z') continue;
    const auto l = static_cast<std::size_t>(letter[0] - 'A');
    const int cls = record.launch_class();
    if (l < state.shortcut_map.size() && state.shortcut_map[l] == '1' && (cls == LAUNCH_CLASS_ZOL || cls == LAUNCH_CLASS_BATCH)) {
      entries[l] = sjis::pad(trim(field_text(record.name, sizeof record.name)), ENTRY_WIDTH);
    }
  }
  return entries;
}

void show_shortcut_list(MenuState& state) {
  Screen& screen = state.host.screen;
  draw_window(state, 4, 6, 77, 20, WINDOW_FILL);
  const std::array<std::string, 26> entries = shortcut_entries(state);
  put_text(screen, 6, 4, state.colours.colour_title, "☆ショートカットキーの確認");
  screen.set_text_colour(7);
  for (int d = 0; d <= 12; ++d) {
    screen.locate(8 + d, 6);
    screen.print(std::string(1, static_cast<char>('A' + d)) + ":" + entries[static_cast<std::size_t>(d)]);
    screen.locate(8 + d, 42);
    screen.print(std::string(1, static_cast<char>('N' + d)) + ":" + entries[static_cast<std::size_t>(13 + d)]);
  }
  flush_keys(state);
  wait_key(state);
  clear_area(state, 4, 6, 77, 20);
}

}  // namespace zolt
