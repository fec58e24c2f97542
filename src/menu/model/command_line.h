// The menu program's command line as the launcher passes it, its words and
// the file locations built from them: functions over bytes, no host.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zolt {

// File kinds of build_path.
inline constexpr int FILE_SETTINGS = 0;        // settings directory + ZOLT_SYS.CFG
inline constexpr int FILE_TABLE = 1;           // settings directory + ZOLT_APL.CFG
inline constexpr int FILE_HANDOVER_BATCH = 2;  // X:\ZOLT_BAT.BAT
inline constexpr int FILE_DEVICE_LIST = 3;     // X:\ZOLT_DEV.CFG
inline constexpr int FILE_TEMP_AUTOEXEC = 4;   // X:\AUTOEXEC.<startupExtension>
inline constexpr int FILE_TEMP_CONFIG = 5;     // X:\CONFIG.<startupExtension>
inline constexpr int FILE_DEVICE_FIRST = 6;    // settings directory + ZOLT_DEV.C01 ... (kind 21: C16)
using FileKind = int;

inline constexpr int MAX_COMMAND_WORDS = 20;

// The words of a command line (Shift-JIS): MAX_COMMAND_WORDS + 1 entries,
// word 0 always empty, word 1 the first word of the line.
using CommandWords = std::vector<std::string>;
CommandWords parse_command_line(std::string_view raw);

// Word n, empty when the line has fewer words or n is out of range.
std::string command_word(const CommandWords& words, int n);

// The path of a file of the given kind, upper case and trimmed; empty for a
// kind that names no file. current_drive (0 = A) stands for the hand-over
// drive when the line has no first word.
std::string data_file_path(const CommandWords& words, int current_drive, std::string_view startup_extension,
                           FileKind kind);

}  // namespace zolt
