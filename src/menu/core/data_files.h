// The application table and settings files, file locations and entry numbers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "menu/core/menu_state.h"

namespace zolt {

struct MenuState;

// File kinds of build_path.
inline constexpr int FILE_SETTINGS = 0;        // settings directory + ZOLT_SYS.CFG
inline constexpr int FILE_TABLE = 1;           // settings directory + ZOLT_APL.CFG
inline constexpr int FILE_HANDOVER_BATCH = 2;  // X:\ZOLT_BAT.BAT
inline constexpr int FILE_DEVICE_LIST = 3;     // X:\ZOLT_DEV.CFG
inline constexpr int FILE_TEMP_AUTOEXEC = 4;   // X:\AUTOEXEC.<startupExtension>
inline constexpr int FILE_TEMP_CONFIG = 5;     // X:\CONFIG.<startupExtension>
inline constexpr int FILE_DEVICE_FIRST = 6;    // settings directory + ZOLT_DEV.C01 ... (kind 21: C16)
using FileKind = int;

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
// 0 when every requested file was written; non-zero when one could not be
// (the old file stays whole and the user has been told on screen). The new
// files are all written and flushed before the first is put in place. A
// damaged file is kept as .BAK before it is first replaced.
int save_tables(MenuState& state, int mask);
// Deletes the hand-over files left from before; returns the paths of those
// that exist but could not be deleted.
std::vector<std::string> remove_stale_files(MenuState& state);
// Removes what saves cut short by a killed program left beside the data
// files.
void remove_save_leftovers(MenuState& state);

// The two file formats as byte functions, for programs that work on a
// settings folder without the menu running (the host tool zolt): the bytes
// that save_tables writes, and one record as load_tables decodes and
// normalises it (shortcut_map: 26 "0"/"1", the letters of lower entries).
std::string encode_settings_file(const Settings& settings);
std::string encode_table_file(const AppTable& table);
AppRecord decode_table_record(std::string_view bytes);   // 96 bytes
void normalise_table_record(AppRecord& record, int definedDevices, std::string& shortcut_map);

}  // namespace zolt
