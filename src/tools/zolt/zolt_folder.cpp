// A settings folder for the host tool zolt (see zolt_folder.h).
#include "tools/zolt/zolt_folder.h"

#include "menu/model/data_files.h"
#include "menu/model/probing.h"
#include "menu/model/settings_format.h"
#include "menu/model/table_format.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// The launcher's command line for the menu: the current drive's letter and
// the settings folder (the argument, else a non-empty ZOLT).
std::string menu_command_line(const Dos& dos, const std::string& folder) {
  std::string line(1, static_cast<char>('A' + dos.current_drive()));
  std::string word = folder;
  if (word.empty()) {
    const std::optional<std::string> value = dos.get_env("ZOLT");
    if (value) word = *value;
  }
  if (!word.empty()) line += " " + word;
  return line;
}

// The extension of the temporary start-up files, as the menu's start-up
// takes it from ZOLEXT: the last three bytes of the trimmed value (a half
// character at the cut dropped), TMP when unset or empty.
std::string startup_extension_of(const Dos& dos) {
  const std::optional<std::string> value = dos.get_env("ZOLEXT");
  const std::string trimmed = value ? trim(*value) : std::string();
  if (trimmed.empty()) return "TMP";
  std::size_t start = trimmed.size() > 3 ? trimmed.size() - 3 : 0;
  while (start < trimmed.size() && sjis::is_trail_at(trimmed, start)) ++start;
  return trimmed.substr(start);
}

}  // namespace

std::string printable(const std::string& utf8_text) {
  std::string out;
  for (std::size_t i = 0; i < utf8_text.size(); ++i) {
    const auto b = static_cast<unsigned char>(utf8_text[i]);
    if (b < 0x20 || b == 0x7F) {
      out += '?';
    } else if (b == 0xC2 && i + 1 < utf8_text.size() && static_cast<unsigned char>(utf8_text[i + 1]) < 0xA0) {
      out += '?';   // U+0080-U+009F, which some terminals obey as controls
      ++i;
    } else {
      out += utf8_text[i];
    }
  }
  return out;
}

std::string utf8(const std::string& sjis) {
  return printable(sjis::to_utf8(sjis));
}

std::vector<std::string> document_heading(SettingsFolder& folder, const std::string& what) {
  return {"ZOLT settings folder " + utf8(folder.directory()) + ": ZOLT_SYS.CFG and ZOLT_APL.CFG as text.", what};
}

SettingsFolder::SettingsFolder(Dos& dos, const std::string& folder)
    : dos_(dos), front_(clock_), host_(dos_, front_, clock_, processes_), state_(host_) {
  state_.raw_command_line = menu_command_line(dos_, folder);
  state_.startupExtension = startup_extension_of(dos_);
}

std::string SettingsFolder::directory() {
  const std::string path = settings_path();
  return path.substr(0, path.size() - std::string("ZOLT_SYS.CFG").size());
}

std::string SettingsFolder::settings_path() {
  return build_path(state_, FILE_SETTINGS);
}

std::string SettingsFolder::table_path() {
  return build_path(state_, FILE_TABLE);
}

bool SettingsFolder::load(std::ostream& err) {
  finish_earlier_saves(err);
  const int result = load_tables(state_, TABLES_BOTH);
  if (result == LOAD_DONE) return true;
  if (result == LOAD_UNREADABLE) {
    err << "zolt: cannot read " << utf8(state_.unreadable_file) << "\n";
  } else {
    const bool has_settings = file_exists(dos_, settings_path(), EXISTS_ANY);
    err << "zolt: " << utf8(has_settings ? table_path() : settings_path())
        << " does not exist (or its drive is not ready); the settings folder is " << utf8(directory()) << "\n";
  }
  return false;
}

DataTables SettingsFolder::tables() const {
  DataTables data;
  data.settings = state_.settings;
  data.table = state_.table;
  data.table[0] = AppRecord();
  return data;
}

bool SettingsFolder::finish_earlier_saves(std::ostream& err) {
  if (const int error = finish_cut_short_save(state_); error != dos_error::none) {
    err << "zolt: a save cut short in " << utf8(directory())
        << " cannot be finished (the folder cannot be written); its files are taken as they are\n";
    return false;
  }
  remove_save_leftovers(state_);
  return true;
}

bool SettingsFolder::replace_files(const DataTables& data, int mask, std::ostream& err) {
  if (mask & TABLES_SETTINGS) state_.settings = data.settings;
  if (mask & TABLES_APPS) {
    state_.table = data.table;
    state_.table[0] = AppRecord();
  }
  const SaveResult result = save_tables(state_, mask, SaveMode::together);
  for (const SaveNotice& notice : result.notices) {
    switch (notice.kind) {
      case SaveNotice::Kind::backup_kept:
        err << "zolt: the damaged original is kept as " << utf8(notice.path) << "\n";
        break;
      case SaveNotice::Kind::folder_missing:
        err << "zolt: cannot write in " << utf8(notice.path) << ": the folder does not exist\n";
        break;
      case SaveNotice::Kind::write_failed:
        err << "zolt: cannot write " << utf8(notice.path) << ": " << write_failure_text(notice.failure) << "\n";
        break;
      case SaveNotice::Kind::not_written:
        break;
    }
  }
  if (!result.failed) return true;
  if (result.finish_pending) {
    err << "zolt: the files were put in place only in part; the next start of the menu or of zolt finishes it\n";
  } else {
    err << "zolt: nothing was changed\n";
  }
  return false;
}

std::string write_failure_text(WriteFailure failure) {
  switch (failure) {
    case WriteFailure::no_space: return "the disk is full (or the file-size limit is reached)";
    case WriteFailure::write_protected: return "the disk is write-protected or read-only";
    case WriteFailure::folder_in_the_way: return "a folder of that name is in the way";
    case WriteFailure::read_only: return "the file is read-only";
    case WriteFailure::folder_missing: return "a folder on the way does not exist";
    case WriteFailure::drive_unusable: return "the drive is not ready or not mapped";
    case WriteFailure::other: break;
  }
  return "access is denied (or the host refused the write)";
}

}  // namespace zolt
