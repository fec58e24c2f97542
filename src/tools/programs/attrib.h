// ATTRIB: shows and sets the DOS attributes of files on the mapped drives.
//
//   ATTRIB [+R|-R] [+A|-A] [+S|-S] [+H|-H] [PATH] [/S]
//
// PATH may hold wildcards (default *.* in the current directory; "SUB\" or
// "X:" means the files in it); /S takes the same name in every folder below
// too. Without + or - it lists each file as "A  SHR     C:\PATH". A folder
// named without wildcards is shown or changed itself (not its files); a
// wildcard never selects folders. Exit status: 0 done, 1 bad arguments or no
// file found, 2 an attribute could not be set (the other files are done), 3
// the listing could not be written (a full disk: the rest is not listed,
// and standard error says so).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace zolt {

struct AttribRequest {
  std::uint8_t set = 0;
  std::uint8_t clear = 0;
  std::string pattern;      // "" = *.*
  bool recurse = false;
};

inline constexpr const char* ATTRIB_USAGE = "Usage: ATTRIB [+R|-R] [+A|-A] [+S|-S] [+H|-H] [PATH] [/S]";

// Parses the arguments (Shift-JIS); false with a DOS-style message.
bool parse_attrib_arguments(const std::vector<std::string>& args, AttribRequest& request,
                            std::string& error);

// One line of the listing.
std::string attrib_line(std::uint8_t attributes, const std::string& dos_path);

inline constexpr int ATTRIB_OUTPUT_LOST = 3;

int run_attrib(Dos& dos, const AttribRequest& request, int out_fd, int err_fd);

}  // namespace zolt
