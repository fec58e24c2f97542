// The menu program's data: the application table, the settings, the file
// locations, the colour scheme and the main key loop's state, held in one
// object that every procedure receives by reference together with the host.
#pragma once

#include <random>
#include <string>
#include <vector>

#include "menu/model/app_data.h"
#include "platform/host.h"

namespace zolt {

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

  // The main screen built again after an outside command ran on the cleared
  // screen (page, row). The menu program, the one place that knows the main
  // screen, sets it at start; the screens below it that run an editor ask for
  // it through run_command_and_redraw. Unset, nothing is drawn.
  void (*rebuild_main_screen)(MenuState& state, int page, int row) = nullptr;
};

}  // namespace zolt
