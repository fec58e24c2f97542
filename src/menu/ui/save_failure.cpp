// What a save of the data files tells the user on row 25.
#include "menu/ui/save_failure.h"

#include <string>

#include "menu/model/menu_state.h"
#include "menu/model/write_failure.h"
#include "menu/ui/bottom_message.h"

namespace zolt {

void show_save_notices(MenuState& state, const SaveResult& result) {
  for (const SaveNotice& notice : result.notices) {
    switch (notice.kind) {
      case SaveNotice::Kind::backup_kept:
        show_bottom_message(state, message_with_path("壊れていた元のファイルを残しました: ", notice.path), false);
        break;
      case SaveNotice::Kind::folder_missing:
        show_bottom_message(state, message_with_path("保存できません(ディレクトリがありません): ", notice.path), true);
        break;
      case SaveNotice::Kind::write_failed: {
        const std::string head =
            "保存できません(" + write_failure_words(notice.failure) + ")" + (notice.existed ? "元のまま" : "") + ": ";
        show_bottom_message(state, message_with_path(head, notice.path), true);
        break;
      }
      case SaveNotice::Kind::not_written:   // only a save together (the host tool) has it
        break;
    }
  }
}

int save_and_tell(MenuState& state, int mask) {
  const SaveResult result = save_tables(state, mask);
  show_save_notices(state, result);
  return result.failed ? 1 : 0;
}

}  // namespace zolt
