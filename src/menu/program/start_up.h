// The menu program's main procedure: start-up, the main key loop, shutdown.
#pragma once

#include <string>

namespace zolt {

class Host;

// command_line: the words the launcher passed, joined with blanks, in
// Shift-JIS (the drive letter and, optionally, the settings directory).
// Returns the program's exit status (it carries no meaning for the launcher).
int run_menu_program(Host& host, const std::string& command_line);

}  // namespace zolt
