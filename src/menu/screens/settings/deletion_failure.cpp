// Deleting a file that a screen removes, with a message when it stays.
//
// The screens that delete files (start-up files, device definition files)
// have no failure message of their own; a file that cannot be deleted is
// named on row 25 so that the user knows it is still there, and the screen
// goes on as if it had been deleted.
#include "menu/screens/settings/deletion_failure.h"

#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "menu/ui/bottom_message.h"

namespace zolt {

int delete_if_present(MenuState& state, const std::string& path) {
  Dos& dos = state.host.dos;
  if (!file_exists(dos, path, EXISTS_ANY)) return 0;
  if (dos.delete_file(path) == dos_error::none) return 0;
  show_bottom_message(state, message_with_path("削除できません: ", path), true, true);
  return 1;
}

}  // namespace zolt
