// Editing one item of a settings dialog with the field editor.
#include "menu/screens/settings/dialog_item.h"

#include "menu/model/menu_state.h"
#include "menu/ui/field_editor.h"
#include "menu/ui/keys.h"

namespace zolt {

std::string edit_dialog_item(MenuState& state, int row, int col, const std::string& text, int width,
                             std::string& key) {
  std::string edited;
  do {
    state.host.screen.locate(row, col);
    edited = edit_field(state, text, width, key, 0);
  } while (key == KEY_ROLL_UP || key == KEY_ROLL_DOWN);
  return edited;
}

}  // namespace zolt
