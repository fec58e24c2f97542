// The screen "☆キャラクタデバイスの設定": all 16 slots, "* " before the ones
// the entry loads; SPACE marks a defined slot or removes its mark.
#include "menu/screens/settings/device_selection.h"

#include <string>

#include "menu/model/menu_state.h"
#include "menu/screens/settings/device_slots.h"
#include "menu/ui/keys.h"
#include "menu/ui/window.h"

namespace zolt {

namespace {

constexpr int LEFT = 15, TOP = 3, RIGHT = 65, BOTTOM = 24;

}  // namespace

int select_devices(MenuState& state, int n) {
  if (n < 1 || n > APP_COUNT) return 0;
  Screen& screen = state.host.screen;
  AppRecord& record = state.table[static_cast<std::size_t>(n)];
  const Settings& settings = state.settings;
  const unsigned defined = static_cast<unsigned>(settings.definedDevices);

  draw_window(state, LEFT, TOP, RIGHT, BOTTOM, WINDOW_FILL);
  put_text(screen, 3, 15, state.colours.colour_title, "☆キャラクタデバイスの設定");
  put_text(screen, 24, 21, state.colours.colour_guide, "[ESC]:ｷｬﾝｾﾙ終了 / [RET]:登録 / [SPACE]:セット");
  put_text(screen, 5, 20, 7, field_text(record.name, sizeof record.name));

  std::string marks(DEVICE_SLOTS, '0');
  for (int slot = 1; slot <= DEVICE_SLOTS; ++slot) {
    if ((record.device_selection & defined & device_bit(slot)) != 0) marks[static_cast<std::size_t>(slot - 1)] = '1';
  }
  int cursor = 1;
  int result = 0;
  for (;;) {
    for (int slot = 1; slot <= DEVICE_SLOTS; ++slot) {
      put_text(screen, slot + 6, 18, 4, marks[static_cast<std::size_t>(slot - 1)] == '1' ? "* " : "  ");
      if (slot == cursor) continue;
      screen.set_text_colour(7);
      screen.print(device_label(slot) + "|" + settings.deviceNames[static_cast<std::size_t>(slot - 1)]);
    }
    put_text(screen, cursor + 6, 20, 3, device_label(cursor) + ">" + settings.deviceNames[static_cast<std::size_t>(cursor - 1)]);

    const std::string k = wait_key(state);
    char& mark = marks[static_cast<std::size_t>(cursor - 1)];
    if (k == KEY_UP) {
      cursor = cursor == 1 ? DEVICE_SLOTS : cursor - 1;
    } else if (k == KEY_DOWN) {
      cursor = cursor == DEVICE_SLOTS ? 1 : cursor + 1;
    } else if (k == " ") {
      mark = (defined & device_bit(cursor)) != 0 ? (mark == '1' ? '0' : '1') : '0';
    } else if (k == KEY_RETURN) {
      std::uint16_t selection = 0;
      for (int slot = 1; slot <= DEVICE_SLOTS; ++slot) {
        if (marks[static_cast<std::size_t>(slot - 1)] == '1') selection = static_cast<std::uint16_t>(selection | device_bit(slot));
      }
      record.device_selection = selection;
      result = 1;
      break;
    } else if (k == KEY_ESC) {
      break;
    }
  }
  screen.set_text_colour(7);
  clear_area(state, LEFT, TOP, RIGHT, BOTTOM);
  return result;
}

}  // namespace zolt
