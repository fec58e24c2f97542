// Launch preparation: the command line of a ZOL launch, and the hand-over files of a batch
// launch (ZOLT_BAT.BAT and ZOLT_DEV.CFG in the root of the hand-over drive).
#include <string>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "menu/model/startup_files.h"
#include "menu/screens/launch/launch.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// Entry n, or the blank record 0 for a number outside 1-100.
AppRecord& record_of(MenuState& state, int n) {
  if (n < 1 || n > APP_COUNT) return state.table[0];
  return state.table[n];
}

// Appends the lines of source to destination, each ended with CR LF, bytes
// unchanged. APPEND_DONE; APPEND_FILE_MISSING = one of the two does not exist
// (nothing touched); LAUNCH_WRITE_FAILED = the source could not be read or the
// destination not written (failed_path names which, failed_error the DOS
// error).
int append_lines_of(MenuState& state, const std::string& source, const std::string& destination,
                    std::string& failed_path, int& failed_error) {
  Dos& dos = state.host.dos;
  if (!file_exists(dos, source, EXISTS_ANY) || !file_exists(dos, destination, EXISTS_ANY)) return APPEND_FILE_MISSING;
  std::vector<std::string> lines;
  // A source that exists but cannot be read (a folder of that name, say)
  // cannot be appended either; it is reported like a failed write.
  if (const int error = dos.read_lines(source, lines); error != dos_error::none) {
    failed_path = source;
    failed_error = error;
    return LAUNCH_WRITE_FAILED;
  }
  if (lines.empty()) return APPEND_DONE;
  if (const int error = dos.append_lines(destination, lines); error != dos_error::none) {
    failed_path = destination;
    failed_error = error;
    return LAUNCH_WRITE_FAILED;
  }
  return APPEND_DONE;
}

void delete_if_present(MenuState& state, const std::string& path) {
  if (file_exists(state.host.dos, path, EXISTS_ANY)) state.host.dos.delete_file(path);
}

// After a failed write: no partial hand-over file stays behind, and the user
// is told which file could not be written.
int handover_write_failed(MenuState& state, const std::string& path, int error) {
  delete_if_present(state, build_path(state, FILE_HANDOVER_BATCH));
  delete_if_present(state, build_path(state, FILE_DEVICE_LIST));
  show_handover_write_error(state, path, false, error);
  return LAUNCH_WRITE_FAILED;
}

}  // namespace

ZolLaunch prepare_zol_launch(MenuState& state, int n) {
  const AppRecord& record = record_of(state, n);
  const Dos& dos = state.host.dos;
  ZolLaunch result;
  if (!file_exists(dos, startup_file_path(state, record, STARTUP_AUTOEXEC), EXISTS_ANY) ||
      !file_exists(dos, startup_file_path(state, record, STARTUP_CONFIG), EXISTS_ANY)) {
    result.error = ZOL_STARTUP_FILE_MISSING;
    return result;
  }
  if (!file_exists(dos, startup_file_path(state, record, SYSTEM_IO), EXISTS_SYSTEM) ||
      !file_exists(dos, startup_file_path(state, record, SYSTEM_MSDOS), EXISTS_SYSTEM)) {
    result.error = ZOL_SYSTEM_FILE_MISSING;
    return result;
  }
  std::string line = "ZOL ";
  line += trim(field_text(record.directory, sizeof record.directory));
  line += "\\";
  line += trim(field_text(record.extension, sizeof record.extension));
  const std::string other = other_system_extension(state, record);
  if (!other.empty()) line += "," + other;
  line += " EXT=" + state.startupExtension;
  line += " " + trim(state.settings.fastBootParameters);
  line += ">Nul";
  result.command_line = line;
  return result;
}

int prepare_batch_launch(MenuState& state, int n) {
  AppRecord& record = record_of(state, n);
  Dos& dos = state.host.dos;
  const std::uint16_t selection =
      static_cast<std::uint16_t>(record.device_selection & (state.settings.definedDevices & 0xFFFF));
  const std::string batch = build_path(state, FILE_HANDOVER_BATCH);
  const std::string device_list = build_path(state, FILE_DEVICE_LIST);

  std::vector<std::string> head{state.dosMajorVersion == 3 ? "ECHO OFF" : "@ECHO OFF"};
  if (selection != 0) head.push_back("ADDDRV " + device_list);
  if (const int error = dos.write_lines(batch, head); error != dos_error::none) {
    return handover_write_failed(state, batch, error);
  }

  std::string failed_path;
  int failed_error = dos_error::none;
  const int appended = append_lines_of(state, startup_file_path(state, record, STARTUP_AUTOEXEC), batch,
                                       failed_path, failed_error);
  if (appended == APPEND_FILE_MISSING) return BATCH_AUTOEXEC_MISSING;
  if (appended != APPEND_DONE) return handover_write_failed(state, failed_path, failed_error);

  if (selection != 0) {
    if (const int error = dos.write_lines(device_list, {}); error != dos_error::none) {
      return handover_write_failed(state, device_list, error);
    }
    for (int device = 1; device <= 16; ++device) {
      if ((selection & (1u << (device - 1))) == 0) continue;
      const int result = append_lines_of(state, build_path(state, FILE_DEVICE_FIRST + device - 1),
                                         device_list, failed_path, failed_error);
      if (result == APPEND_FILE_MISSING) return BATCH_DEVICE_FILE_MISSING;
      if (result != APPEND_DONE) return handover_write_failed(state, failed_path, failed_error);
    }
  } else {
    // A device list left from elsewhere would make the launcher run DELDRV
    // after a launch that loaded no driver; this launch has none.
    delete_if_present(state, device_list);
  }

  record.device_selection = selection;
  return BATCH_LAUNCH_READY;
}

int append_text_file(MenuState& state, const std::string& source, const std::string& destination) {
  std::string failed_path;
  int failed_error = dos_error::none;
  return append_lines_of(state, source, destination, failed_path, failed_error);
}

}  // namespace zolt
