// The menu program's main procedure: start-up, the main key loop, shutdown.
#pragma once

#include <string>

namespace zolt {

class Host;

// command_line: the words the launcher passed, joined with blanks, in
// Shift-JIS (the drive letter and, optionally, the settings directory).
// Returns the program's exit status: 0, 1 (refused to run, or the first run
// declined), or MENU_STATUS_NOT_SAVED when the save at the end failed.
int run_menu_program(Host& host, const std::string& command_line);

}  // namespace zolt
