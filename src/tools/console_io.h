// Console text of the plain programs (the launcher's messages, the command
// interpreter, ZOL, ADDDRV, DELDRV.EXE, ATTRIB).
//
// One rule for all of them: text inside the programs is Shift-JIS. When it is
// written to a terminal it goes through the console filter (console_text.h:
// control bytes are shown, never obeyed) and is converted to UTF-8, unless
// ZOLT_CONSOLE=sjis (for a terminal that really shows Shift-JIS). Written
// anywhere else (a file, a pipe, NUL) it stays the bytes a DOS program
// writes, so "ECHO 日本語 >FILE" makes a Shift-JIS file. Text read from a
// terminal is UTF-8 and becomes Shift-JIS; text read from elsewhere is taken
// as it is.
#pragma once

#include <string>
#include <string_view>

namespace zolt {

// Writes all of sjis to the descriptor, retrying short writes. Returns 0,
// or the errno of the write that failed (a full disk, the file-size limit,
// a closed pipe): the rest is lost, and the caller decides whether to say so.
int console_write(int fd, std::string_view sjis);

// Control bytes for the terminal itself (CLS): written unfiltered, and only
// when the descriptor is a terminal.
int console_control(int fd, std::string_view bytes);

// Reads one line (without its CR LF or LF). False at the end of the input
// when nothing was read.
bool console_read_line(int fd, std::string& line);

// Waits for one key press without echo (raw mode for that one key when the
// descriptor is a terminal; one byte otherwise). Returns at once at the end
// of the input.
void console_read_key(int fd);

// True when the descriptor is a terminal.
bool console_is_terminal(int fd);

}  // namespace zolt
