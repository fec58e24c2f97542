// The menu program's data as it is stored: one application record (the
// 96 bytes of ZOLT_APL.CFG), the table of 100, and the 37 settings values of
// ZOLT_SYS.CFG. Plain values, usable without the menu running.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace zolt {

// One registered application: 96 bytes, identical in memory and in
// ZOLT_APL.CFG. Integers are 16-bit little-endian; text fields are Shift-JIS,
// padded on the right with blanks, without terminator.
// The launch class of a record: its launch kind AND 3.
inline constexpr int LAUNCH_CLASS_EMPTY = 0;
inline constexpr int LAUNCH_CLASS_ZOL = 1;     // kinds 1 and 5 (5: the other system)
inline constexpr int LAUNCH_CLASS_BATCH = 2;
inline constexpr int LAUNCH_CLASS_DUMMY = 3;   // a title line without a launch

#pragma pack(push, 1)
struct AppRecord {
  std::int16_t launch_kind = 0;           // 0 empty, 1 ZOL, 2 batch, 3 dummy title, 5 ZOL other system
  char name[32];
  char category[26];
  char directory[30];
  char extension[3];
  char shortcut;                          // "A"-"Z" or blank
  std::uint16_t device_selection = 0;     // bit n-1 = character device n

  AppRecord();                            // the blank record
  int launch_class() const { return launch_kind & 3; }
};
#pragma pack(pop)
static_assert(sizeof(AppRecord) == 96, "AppRecord is the 96-byte record of ZOLT_APL.CFG");

// Field text of a record (as stored, with its padding) and setting it (cut to
// the field's width without splitting a double-byte character, padded).
std::string field_text(const char* field, std::size_t width);
void set_field(char* field, std::size_t width, const std::string& value);

inline constexpr int APP_COUNT = 100;
using AppTable = std::array<AppRecord, APP_COUNT + 1>;   // 1-100, and the blank record 0

// The 37 values of ZOLT_SYS.CFG, in file order.
struct Settings {
  std::string workEditor;
  std::string configEditor;
  std::string filer;
  std::string externalSaver;
  int saverMinutes = 0;
  std::string otherSystemExtension;
  std::array<std::string, 10> externalCommands;   // [0] = external command 1
  std::string timedLaunch;
  std::array<std::string, 16> deviceNames;        // [0] = device 1
  int definedDevices = 0;
  std::string fastBootParameters;
  int selectionColour = 0;
  int monochrome = 0;
};

}  // namespace zolt
