// The menu program's data: the application table, the settings, the file
// locations, the colour scheme and the main key loop's state, held in one
// object that every procedure receives by reference together with the host.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/host.h"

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

// The colour roles, set from monochrome by set_colour_scheme.
struct ColourScheme {
  int colour_list = 0;
  int colour_title = 2;
  int colour_emphasis = 3;
  int colour_guide = 6;
  int colour_clock = 0;
  int colour_viewer_back = 8;
  int colour_screen_back = 13;
};
inline constexpr int WINDOW_FILL = 8;

// Everything the menu program holds while it runs.
struct MenuState {
  explicit MenuState(Host& h) : host(h) {}

  Host& host;

  AppTable table{};
  Settings settings;
  ColourScheme colours;

  // File locations and values fixed at start-up.
  std::vector<std::string> command_line_words;   // parsed by command_argument; [0] stays empty
  bool command_line_parsed = false;
  std::string raw_command_line;                  // the command line as the launcher passed it (Shift-JIS)
  std::string unreadable_file;                   // set by load_tables when it returns LOAD_UNREADABLE
  int missing_files = 0;                         // set by load_tables: the mask bits of the files not there
  // A data file that loaded although it was damaged (a table that is not
  // 9,600 bytes, settings that are not 37 lines): its bytes as they were, kept
  // as ZOLT_APL.BAK / ZOLT_SYS.BAK before the first save replaces it.
  int damaged_files = 0;                         // mask bits of the files still to be kept
  std::string damaged_settings_bytes;
  std::string damaged_table_bytes;
  std::string startupExtension = "TMP";
  int dosMajorVersion = 5;
  std::string title_line;
  std::string shortcut_map = std::string(26, '0');
  std::mt19937 random;

  // The main key loop's state.
  int currentPage = 1;
  int currentRow = 1;
  int timedLaunchArmed = 0;
  int swapSource = 0;
};

}  // namespace zolt
