// SORT: the DOS filter that puts lines in order.
//
//   SORT [/R] [/+n] [FILE]   (standard input when no FILE is given)
//
// Lines are compared from column n (1 = the first; a shorter line compares
// as empty there) the way DOS's SORT orders them: ASCII letters without
// regard to case, every other byte by its value, so that double-byte
// characters fall in Shift-JIS code order (and a second byte is never
// folded as a letter). Lines that compare equal keep their order; /R
// reverses the order. The text ends at its 1Ah; every line is written with
// CR LF. Exit status: 0, 1 on an error.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zolt {

struct SortRequest {
  bool reverse = false;     // /R
  std::size_t column = 1;   // /+n
  std::string file;         // "" = standard input
};

inline constexpr const char* SORT_USAGE = "Usage: SORT [/R] [/+n] [[drive:][path]filename]";

// "" or the message: "SORT: Invalid switch - /X", "SORT: Too many parameters - X".
std::string parse_sort_arguments(const std::vector<std::string>& args, SortRequest& request);

// The sorted lines of the text, each followed by CR LF.
std::string sort_text(const std::string& bytes, const SortRequest& request);

}  // namespace zolt
