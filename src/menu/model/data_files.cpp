// The application table and settings files (ZOLT_APL.CFG, ZOLT_SYS.CFG) of
// the running menu: loading and saving them in the settings folder, the
// menu program's command line, the file locations and the entry numbers.
// The bytes of the files are settings_format / table_format; what a save
// tells the user is drawn by save_and_tell.
//
// Decisions on damaged or unusual files (see also the two formats):
// - A file that exists but cannot be read, or cannot be seen (a folder that
//   cannot be listed, a link that leads nowhere or out of the drive, a search
//   the host refuses): load_tables returns LOAD_UNREADABLE and names the file
//   in MenuState::unreadable_file; the caller ends without writing anything.
// - A missing file does not stop the other from loading: load_tables reads
//   every requested file that is there and names the missing ones in
//   MenuState::missing_files.
// - A damaged file (a table that is not 9,600 bytes, settings that are not 37
//   lines) loads as its format reads it; before the first save replaces it,
//   its bytes are kept beside it as ZOLT_APL.BAK / ZOLT_SYS.BAK (one copy,
//   replaced atomically), and the save reports it once. When the copy cannot
//   be written, the damaged file is not replaced either.
// - A file that cannot be written: the old file stays whole (it is replaced
//   atomically), the save reports the cause and the path, and the menu goes
//   on. A settings folder that does not exist is reported once for every
//   file it stops.
// - Saving both files writes and flushes both new files before the first is
//   renamed over its old one, and puts them in place as one change through
//   a journal (Dos::commit_replacements): a save killed at any moment leaves
//   both old files, or the journal from which the next start
//   (finish_cut_short_save, before the files are read) puts both new ones in
//   place.
#include "menu/model/data_files.h"

#include <string_view>
#include <vector>

#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// One data file in a save.
struct SaveItem {
  int bit = 0;                 // TABLES_SETTINGS or TABLES_APPS
  std::string path;
  std::string bytes;
  bool existed = false;
  int error = dos_error::none;
  StagedFile staged;
};

// ZOLT_SYS.CFG -> ZOLT_SYS.BAK.
std::string backup_path(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  return (dot == std::string::npos ? path : path.substr(0, dot)) + ".BAK";
}

// The folder part of a path, with its last "\".
std::string folder_of(const std::string& path) {
  const std::size_t last = last_separator(path);
  return last == std::string::npos ? path : path.substr(0, last + 1);
}

// Keeps a damaged file's original bytes as .BAK before it is replaced; the
// file itself is not replaced when that fails.
void keep_damaged_original(MenuState& state, SaveItem& item, SaveResult& result) {
  if ((state.damaged_files & item.bit) == 0) return;
  std::string& original = item.bit == TABLES_SETTINGS ? state.damaged_settings_bytes : state.damaged_table_bytes;
  const std::string backup = backup_path(item.path);
  item.error = state.host.dos.replace_file(backup, original);
  if (item.error != dos_error::none) return;
  state.damaged_files &= ~item.bit;
  original.clear();
  result.notices.push_back({SaveNotice::Kind::backup_kept, backup, WriteFailure::other, false});
}

// The error of a file that a save together did not write because another
// could not be written (no DOS error has this number).
constexpr int NOT_WRITTEN = -1;

// Reads one data file that load_tables was asked for: LOAD_DONE with its
// bytes, LOAD_MISSING, or LOAD_UNREADABLE.
int read_data_file(const Dos& dos, const std::string& path, std::string& bytes) {
  const Presence presence = data_file_presence(dos, path);
  if (presence == Presence::unreadable) return LOAD_UNREADABLE;
  if (presence == Presence::missing) return LOAD_MISSING;
  return dos.read_file(path, bytes) == dos_error::none ? LOAD_DONE : LOAD_UNREADABLE;
}

}  // namespace

std::string trim(const std::string& s) {
  return sjis::trim(s);
}

std::string command_argument(MenuState& state, int n) {
  if (!state.command_line_parsed) {
    state.command_line_words = parse_command_line(state.raw_command_line);
    state.command_line_parsed = true;
  }
  return command_word(state.command_line_words, n);
}

std::string build_path(MenuState& state, FileKind kind) {
  command_argument(state, 1);   // the words, parsed once
  return data_file_path(state.command_line_words, state.host.dos.current_drive(), state.startupExtension, kind);
}

int entry_number(int page, int row) {
  return (page - 1) * 10 + row;
}

int page_of(int n) {
  return n >= 1 ? (n - 1) / 10 + 1 : 0;
}

int row_of(int n) {
  return n >= 1 ? (n - 1) % 10 + 1 : 0;
}

int load_tables(MenuState& state, int mask) {
  state.table[0] = AppRecord();
  state.unreadable_file.clear();
  state.missing_files = 0;
  // The settings first: the table's device selections need definedDevices.
  for (const int bit : {TABLES_SETTINGS, TABLES_APPS}) {
    if ((mask & bit) == 0) continue;
    const std::string path = build_path(state, bit == TABLES_SETTINGS ? FILE_SETTINGS : FILE_TABLE);
    std::string bytes;
    const int read = read_data_file(state.host.dos, path, bytes);
    if (read == LOAD_UNREADABLE) {
      // Exists but cannot be seen or read: named, and nothing else is done.
      state.unreadable_file = path;
      return LOAD_UNREADABLE;
    }
    if (read == LOAD_MISSING) {
      state.missing_files |= bit;
      continue;
    }
    const bool whole = bit == TABLES_SETTINGS ? is_whole_settings_file(bytes) : is_whole_table_file(bytes);
    if (bit == TABLES_SETTINGS) {
      state.settings = decode_settings_file(bytes);
    } else {
      state.table = decode_table_file(bytes, state.settings.definedDevices, state.shortcut_map);
    }
    if (!whole) {
      state.damaged_files |= bit;
      (bit == TABLES_SETTINGS ? state.damaged_settings_bytes : state.damaged_table_bytes) = std::move(bytes);
    }
  }
  return state.missing_files != 0 ? LOAD_MISSING : LOAD_DONE;
}

SaveResult save_tables(MenuState& state, int mask, SaveMode mode) {
  Dos& dos = state.host.dos;
  SaveResult result;
  std::vector<SaveItem> items;
  const auto add = [&](int bit, FileKind kind, std::string bytes) {
    SaveItem& item = items.emplace_back();
    item.bit = bit;
    item.path = build_path(state, kind);
    item.bytes = std::move(bytes);
  };
  if (mask & TABLES_SETTINGS) add(TABLES_SETTINGS, FILE_SETTINGS, encode_settings_file(state.settings));
  if (mask & TABLES_APPS) add(TABLES_APPS, FILE_TABLE, encode_table_file(state.table));
  // Every new file written and flushed before the first one is put in place.
  for (SaveItem& item : items) {
    std::uint8_t attributes = 0;
    item.existed = dos.get_attributes(item.path, attributes) == dos_error::none &&
                   (attributes & dos_attr::directory) == 0;   // a file that stays as it was
    keep_damaged_original(state, item, result);
    if (item.error == dos_error::none) item.error = dos.stage_replacement(item.path, item.bytes, item.staged);
  }
  bool all_staged = true;
  for (const SaveItem& item : items) all_staged = all_staged && item.error == dos_error::none;
  if (mode == SaveMode::together && !all_staged) {
    // One file cannot be written: none is replaced.
    for (SaveItem& item : items) {
      dos.discard_replacement(item.staged);
      if (item.error == dos_error::none) item.error = NOT_WRITTEN;
    }
  } else {
    // Those staged go in place as one change (the renames one right after
    // the other, through a journal: Dos::commit_replacements).
    std::vector<StagedFile*> staged;
    std::vector<SaveItem*> owners;
    for (SaveItem& item : items) {
      if (item.error != dos_error::none) {
        dos.discard_replacement(item.staged);
        continue;
      }
      staged.push_back(&item.staged);
      owners.push_back(&item);
    }
    std::vector<bool> was_staged;
    for (const StagedFile* f : staged) was_staged.push_back(!f->temp_host.empty());
    std::size_t failed = 0;
    if (const int error = dos.commit_replacements(staged, failed); error != dos_error::none) {
      bool changed = false;
      for (std::size_t i = 0; i < staged.size(); ++i) changed = changed || (was_staged[i] && staged[i]->temp_host.empty());
      if (changed) {
        owners[failed]->error = error;   // the rest goes in place at the next start
        result.finish_pending = true;
      } else if (mode == SaveMode::each_file) {
        // No change could be made as one: each file on its own.
        for (SaveItem* item : owners) item->error = dos.commit_replacement(item->staged);
      } else {
        for (SaveItem* item : owners) {
          dos.discard_replacement(item->staged);
          item->error = NOT_WRITTEN;
        }
        owners[failed]->error = error;
      }
    }
  }

  // What failed, once each; a missing settings folder once for all.
  bool folder_told = false;
  for (const SaveItem& item : items) {
    if (item.error == dos_error::none) continue;
    result.failed = true;
    if (item.error == NOT_WRITTEN) {
      result.notices.push_back({SaveNotice::Kind::not_written, item.path, WriteFailure::other, item.existed});
      continue;
    }
    const std::string folder = folder_of(item.path);
    const bool folder_missing = item.error == dos_error::path_not_found && folder.size() > 3 &&
                                data_file_presence(dos, folder.substr(0, folder.size() - 1)) == Presence::missing;
    if (folder_missing) {
      if (!folder_told) result.notices.push_back({SaveNotice::Kind::folder_missing, folder, WriteFailure::folder_missing, false});
      folder_told = true;
      continue;
    }
    result.notices.push_back({SaveNotice::Kind::write_failed, item.path,
                              classify_write_failure(dos, item.path, item.error), item.existed});
  }
  return result;
}

std::vector<std::string> remove_stale_files(MenuState& state) {
  std::vector<std::string> stayed;
  for (int kind = FILE_HANDOVER_BATCH; kind <= FILE_TEMP_CONFIG; ++kind) {
    const std::string path = build_path(state, kind);
    if (file_exists(state.host.dos, path, EXISTS_ANY) && state.host.dos.delete_file(path) != dos_error::none) {
      stayed.push_back(path);
    }
  }
  return stayed;
}

int finish_cut_short_save(MenuState& state) {
  return state.host.dos.finish_replacements({build_path(state, FILE_SETTINGS), build_path(state, FILE_TABLE)});
}

void remove_save_leftovers(MenuState& state) {
  std::vector<std::string> paths;
  for (const FileKind kind : {FILE_SETTINGS, FILE_TABLE}) {
    const std::string path = build_path(state, kind);
    paths.push_back(path);
    paths.push_back(backup_path(path));
  }
  state.host.dos.remove_stale_replacements(paths);
}

}  // namespace zolt
