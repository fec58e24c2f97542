// FIND: the DOS filter that shows the lines holding a text.
//
//   FIND [/V] [/C] [/N] [/I] "text" [FILE ...]
//
// /V the lines without the text, /C only how many lines, /N each line with
// its number ("[3]line"), /I letters in either case (ASCII letters only: a
// double-byte character compares exactly, and the text is only found where
// a character starts, so "A" is never the second byte of ア). Each FILE
// (wildcards allowed) is headed "---------- FILE" (with /C:
// "---------- FILE: N"); without one, standard input is read and nothing
// heads it. A text file ends at its 1Ah. The empty text is in no line, so
// FIND /V /C "" counts the lines. Exit status as MS-DOS 6: 0 when a line was
// found, 1 when none was, 2 on an error (a bad argument, a missing file).
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

namespace zolt {

struct FindRequest {
  std::string text;
  bool invert = false;        // /V
  bool count = false;         // /C
  bool numbers = false;       // /N
  bool ignore_case = false;   // /I
  std::vector<std::string> files;
};

inline constexpr const char* FIND_USAGE = "Usage: FIND [/V] [/C] [/N] [/I] \"string\" [[drive:][path]filename[ ...]]";

// The arguments (Shift-JIS; the text may still have its quotes). "" or the
// message: "FIND: Invalid switch - /X", "FIND: Parameter format not correct".
std::string parse_find_arguments(const std::vector<std::string>& args, FindRequest& request);

// What FIND writes for the text of one file (or of standard input): the
// lines that count, each with CR LF (with /C nothing: the count is given in
// matches). matches is the number of lines that count.
std::string find_lines(const std::string& bytes, const FindRequest& request, long& matches);

// Runs FIND: files through dos, or in_fd when there are none. Returns the
// exit status.
int run_find(const Dos& dos, const FindRequest& request, int in_fd, int out_fd, int err_fd);

}  // namespace zolt
