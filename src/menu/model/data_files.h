// The application table and settings files, file locations and entry numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "menu/model/command_line.h"
#include "menu/model/menu_state.h"
#include "menu/model/settings_format.h"
#include "menu/model/table_format.h"
#include "menu/model/write_failure.h"

namespace zolt {

struct MenuState;

// Load and save masks.
inline constexpr int TABLES_SETTINGS = 1;
inline constexpr int TABLES_APPS = 2;
inline constexpr int TABLES_BOTH = 3;

// Results of load_tables.
inline constexpr int LOAD_DONE = 0;
inline constexpr int LOAD_MISSING = 1;       // a requested file does not exist
inline constexpr int LOAD_UNREADABLE = 2;    // a requested file exists but cannot be read

std::string trim(const std::string& s);
std::string command_argument(MenuState& state, int n);
std::string build_path(MenuState& state, FileKind kind);

int entry_number(int page, int row);
int page_of(int n);
int row_of(int n);

// LOAD_MISSING when a requested file is not there (MenuState::missing_files
// then names every one; the others are loaded all the same), LOAD_UNREADABLE
// when one exists but cannot be read or seen (MenuState::unreadable_file).
int load_tables(MenuState& state, int mask);

// What a save has to tell the user, in the order it happened.
struct SaveNotice {
  enum class Kind {
    backup_kept,      // a damaged file's bytes kept: path is the .BAK
    write_failed,     // path could not be written (failure, existed)
    folder_missing,   // the settings folder is not there: path is the folder with its "\"
    not_written,      // saved together: not written because another file could not be
  };
  Kind kind = Kind::write_failed;
  std::string path;
  WriteFailure failure = WriteFailure::other;
  bool existed = false;   // the old file stays as it was
};

struct SaveResult {
  bool failed = false;              // a requested file could not be written
  bool finish_pending = false;      // put in place only in part: finish_cut_short_save ends it
  std::vector<SaveNotice> notices;  // a missing folder is named once for all its files
};

// How save_tables treats a file that cannot be written: each_file saves the
// others all the same (the menu keeps what it can); together replaces none
// of them then (the host tool zolt, which writes both files or neither).
enum class SaveMode { each_file, together };

// Writes the requested files. When a write fails, the old file stays whole
// (it is replaced atomically). The new files are all written and flushed
// before the first is put in place, and go in place as one change: a save
// killed at any moment leaves the old files, or what finish_cut_short_save
// completes. A damaged file is kept as .BAK before it is first replaced, and
// not replaced when that copy cannot be written. Nothing is drawn: the caller
// tells the user (save_and_tell).
SaveResult save_tables(MenuState& state, int mask, SaveMode mode = SaveMode::each_file);
// Puts in place what a save of an earlier program that was killed between
// its renames left undone, so that both files are the old ones or both the
// new ones; to be called before the files are read. dos_error::none, or the
// error that stopped it (the files are then read as they are).
int finish_cut_short_save(MenuState& state);
// Deletes the hand-over files left from before; returns the paths of those
// that exist but could not be deleted.
std::vector<std::string> remove_stale_files(MenuState& state);
// Removes what saves cut short by a killed program left beside the data
// files.
void remove_save_leftovers(MenuState& state);

}  // namespace zolt
