// MORE: pages its standard input, MORE_PAGE_LINES lines at a time, as the
// right side of "TYPE F | MORE" or with "MORE < F".
//
// After each page it shows "-- More --" and waits for a key from the
// console (the terminal itself, since standard input is the text), then
// goes on with the next page. A line longer than 80 columns takes as many
// screen lines as it fills. Without a console to ask (standard output is
// not a terminal, or no terminal can be opened) the text is copied whole.
#pragma once

namespace zolt {

inline constexpr int MORE_PAGE_LINES = 24;
inline constexpr const char* MORE_PROMPT = "-- More --";

// Copies in_fd to out_fd, pausing after each page for a key on key_fd
// (none when key_fd < 0; the pauses stop when the keys run out). Returns 0,
// or 1 when the output could not be written (said on err_fd).
int run_more(int in_fd, int out_fd, int key_fd, int err_fd = 2);

}  // namespace zolt
