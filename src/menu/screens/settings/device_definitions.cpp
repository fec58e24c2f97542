// The screen "☆キャラクタデバイスの編集". Definition files change on disk at
// once (SHIFT+D deletes, the work editor writes); the names and
// definedDevices change in memory when the screen is left with ESC.
//
// A definition file that cannot be deleted (write-protected disk) is named on
// row 25; its slot is dropped all the same (name empty, bit clear), so no
// launch loads it and the screen tries again the next time it is left.
//
// SHIFT+D: the D key counts as pressed with SHIFT by the rule the main menu
// uses for letters: SHIFT reported with the key, or a letter whose case CAPS
// LOCK does not explain ("D" with CAPS off, "d" with CAPS on). On the PC-98
// that is the same as SHIFT held; a terminal sends SHIFT+D as a plain "D"
// without any SHIFT state, and the key would do nothing there.
#include "menu/screens/settings/device_definitions.h"

#include "menu/model/data_files.h"
#include "menu/model/dialog_rules.h"
#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "menu/screens/launch/outside_command.h"
#include "menu/screens/settings/deletion_failure.h"
#include "menu/screens/settings/device_slots.h"
#include "menu/ui/field_editor.h"
#include "menu/ui/keys.h"
#include "menu/ui/shift_state.h"
#include "menu/ui/window.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr int LEFT = 15, TOP = 3, RIGHT = 65, BOTTOM = 22;
constexpr int NAME_WIDTH = 26;
// The character that the D key gives in kana mode.
const std::string KANA_SHI = "ｼ";

bool typed_with_shift(const MenuState& state, const std::string& typed) {
  if (shift_held(state) == 1) return true;
  const bool caps = caps_locked(state);
  return (typed == "D" && !caps) || (typed == "d" && caps);
}

std::string definition_file(MenuState& state, int slot) { return build_path(state, FILE_DEVICE_FIRST + slot - 1); }

void draw_frame(MenuState& state) {
  Screen& screen = state.host.screen;
  draw_window(state, LEFT, TOP, RIGHT, BOTTOM, WINDOW_FILL);
  reset_bottom_line(state);
  put_text(screen, 3, 15, state.colours.colour_title, "☆キャラクタデバイスの編集");
  put_text(screen, 22, 20, state.colours.colour_guide, "[Shift + D]:削除 / [ESC]:登録終了 / [RET]:編集");
}

void draw_slots(MenuState& state, const std::array<std::string, 16>& names, int cursor) {
  Screen& screen = state.host.screen;
  auto name_of = [&](int slot) { return sjis::pad(names[static_cast<std::size_t>(slot - 1)], NAME_WIDTH); };
  screen.set_text_colour(7);
  for (int slot = 1; slot <= DEVICE_SLOTS; ++slot) {
    screen.locate(slot + 4, 18);
    screen.print(device_label(slot) + (slot == cursor ? " " : "|") + name_of(slot));
  }
  put_text(screen, cursor + 4, 18, 3, device_label(cursor) + ">" + name_of(cursor));
}

// RETURN on a slot: the name is edited; a name that is not blank is taken
// and the work editor opens the slot's definition file.
void edit_slot(MenuState& state, int n, int cursor, std::string& name, char& flag) {
  Screen& screen = state.host.screen;
  std::string key;
  std::string text;
  do {
    screen.locate(cursor + 4, 27);
    text = edit_field(state, name, NAME_WIDTH, key, 0);
  } while (key != KEY_RETURN && key != KEY_ESC);
  if (key != KEY_RETURN || trim(text).empty()) return;
  name = device_name(text);
  flag = '1';
  if (tool_missing(state, ToolSetting::work_editor)) return;
  run_editor_and_redraw(state, state.settings.workEditor, definition_file(state, cursor), page_of(n), row_of(n));
  draw_frame(state);
}

}  // namespace

void finish_device_definitions(MenuState& state, const std::array<std::string, 16>& names, const std::string& flags) {
  Settings& settings = state.settings;
  unsigned mask = 0;
  for (int slot = 1; slot <= DEVICE_SLOTS; ++slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    const std::string path = definition_file(state, slot);
    const bool exists = file_exists(state.host.dos, path, EXISTS_ANY);
    settings.deviceNames[i] = names[i];
    if (i < flags.size() && flags[i] == '1' && device_slot_defined(names[i], exists)) {
      mask |= device_bit(slot);
    } else {
      delete_if_present(state, path);
      settings.deviceNames[i].clear();
    }
  }
  settings.definedDevices = static_cast<int>(mask);
}

int edit_device_definitions(MenuState& state, int n) {
  Screen& screen = state.host.screen;
  const Settings& settings = state.settings;
  draw_frame(state);
  int cursor = 1;
  std::string flags(DEVICE_SLOTS, '0');
  std::array<std::string, 16> names{};
  for (int slot = 1; slot <= DEVICE_SLOTS; ++slot) {
    const std::size_t i = static_cast<std::size_t>(slot - 1);
    if (device_slot_defined(settings.deviceNames[i], file_exists(state.host.dos, definition_file(state, slot), EXISTS_ANY))) {
      names[i] = settings.deviceNames[i];
      flags[i] = '1';
    }
  }

  for (;;) {
    draw_slots(state, names, cursor);
    const std::string typed = wait_key(state);
    std::string k = typed;
    if (k.size() == 1 && k[0] >= 'a' && k[0] <= 'z') k[0] = static_cast<char>(k[0] - 'a' + 'A');
    const std::size_t i = static_cast<std::size_t>(cursor - 1);
    if (k == "D" || k == KANA_SHI) {
      if (typed_with_shift(state, typed)) {
        flags[i] = '0';
        names[i].clear();
        delete_if_present(state, definition_file(state, cursor));
      }
    } else if (k == KEY_UP) {
      cursor = cursor == 1 ? DEVICE_SLOTS : cursor - 1;
    } else if (k == KEY_DOWN) {
      cursor = cursor == DEVICE_SLOTS ? 1 : cursor + 1;
    } else if (k == KEY_RETURN) {
      edit_slot(state, n, cursor, names[i], flags[i]);
    } else if (k == KEY_ESC) {
      break;
    }
  }

  finish_device_definitions(state, names, flags);
  screen.set_text_colour(7);
  clear_area(state, 15, 3, 65, 23);
  return 1;
}

}  // namespace zolt
