// What the mains of the DOS tools share (FIND, SORT, CHOICE, ATTRIB, ZOL).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zolt {

// Runs a DOS tool's main: SIGXFSZ ignored first (a write past the file-size
// limit fails as a write error, as for every Dos), the arguments taken as
// DOS text, "/?" alone answered with usage and a line end on standard
// output (status 0), and an exception that escapes run said on standard
// error as "NAME: what" with the status failure. Otherwise run's status.
int run_dos_tool(int argc, char** argv, const char* name, const std::string& usage, int failure,
                 const std::function<int(const std::vector<std::string>& args)>& run);

}  // namespace zolt
