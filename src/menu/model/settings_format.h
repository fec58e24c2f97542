// ZOLT_SYS.CFG as bytes: 37 lines of Shift-JIS text, each ending in CR LF,
// one settings value per line. Functions over bytes, no host.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "menu/model/app_data.h"

namespace zolt {

inline constexpr int SETTINGS_LINES = 37;

// How a line holds its value. A number line is " 3 " for 3, "-3 " for -3.
enum class SettingKind {
  text,          // cut to width bytes, no padding, no quotes
  minutes,       // a number kept within -32768..32767 (0 or less: never)
  device_mask,   // a 16-bit mask, stored as the signed 16-bit number
  choice,        // a number 0..width-1 (read as the non-negative remainder)
};

// One value of the file: count lines in a row from line first (1-based),
// each read into value(settings, i) for i = 0..count-1.
struct SettingLine {
  std::string_view name;   // the Settings member
  SettingKind kind;
  std::size_t width;       // bytes of a text; the number of values of a choice
  int first;
  int count;
};

// The lines of the file in order (the external commands and the device names
// are ten and sixteen lines in a row).
inline constexpr std::array<SettingLine, 13> SETTINGS_FILE = {{
    {"workEditor", SettingKind::text, 30, 1, 1},
    {"configEditor", SettingKind::text, 30, 2, 1},
    {"filer", SettingKind::text, 30, 3, 1},
    {"externalSaver", SettingKind::text, 30, 4, 1},
    {"saverMinutes", SettingKind::minutes, 0, 5, 1},
    {"otherSystemExtension", SettingKind::text, 3, 6, 1},
    {"externalCommands", SettingKind::text, 30, 7, 10},
    {"timedLaunch", SettingKind::text, 7, 17, 1},
    {"deviceNames", SettingKind::text, 26, 18, 16},
    {"definedDevices", SettingKind::device_mask, 0, 34, 1},
    {"fastBootParameters", SettingKind::text, 30, 35, 1},
    {"selectionColour", SettingKind::choice, 16, 36, 1},
    {"monochrome", SettingKind::choice, 2, 37, 1},
}};

// The line (1-based) that holds value i of the named member; 0 for a name
// or an index the file does not have.
int settings_line(std::string_view name, int i = 0);

// The values a file holds. Fewer than 37 lines: the missing ones count as
// empty lines; lines after the 37th are ignored.
Settings decode_settings_file(std::string_view bytes);
// Whether the file has exactly its 37 lines (else it is kept as damaged).
bool is_whole_settings_file(std::string_view bytes);
// The bytes save_tables writes.
std::string encode_settings_file(const Settings& settings);

}  // namespace zolt
