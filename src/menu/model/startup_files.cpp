// The paths of an application's start-up and system files.
#include "menu/model/startup_files.h"

#include <string>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "platform/sjis.h"

namespace zolt {

std::string other_system_extension(const MenuState& state, const AppRecord& record) {
  if ((record.launch_kind & 4) == 0) return {};
  return trim(state.settings.otherSystemExtension);
}

std::string startup_file_path(MenuState& state, const AppRecord& record, int file_kind) {
  std::string path;
  const std::string directory = field_text(record.directory, sizeof record.directory);
  switch (file_kind) {
    case STARTUP_AUTOEXEC:
    case STARTUP_CONFIG: {
      const int launch_class = record.launch_class();
      if (launch_class != LAUNCH_CLASS_ZOL && launch_class != LAUNCH_CLASS_BATCH) return {};
      path = trim(directory) + "\\" + (file_kind == STARTUP_AUTOEXEC ? "AUTOEXEC." : "CONFIG.") +
             trim(field_text(record.extension, sizeof record.extension));
      break;
    }
    case SYSTEM_IO:
    case SYSTEM_MSDOS: {
      // The drive of the directory field: its first two characters.
      path = directory.substr(0, 2);
      const std::string other = other_system_extension(state, record);
      if (!other.empty()) {
        path += (file_kind == SYSTEM_IO ? "\\IO." : "\\MSDOS.") + other;
      } else {
        path += file_kind == SYSTEM_IO ? "\\IO.SYS" : "\\MSDOS.SYS";
      }
      break;
    }
    default:
      return {};
  }
  return sjis::upper_ascii(trim(path));
}

}  // namespace zolt
