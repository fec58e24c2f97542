// One key from the console, for the commands that ask (CHOICE, DEL /P,
// COPY's "Overwrite") and may wait only so long.
#pragma once

#include <string>

namespace zolt {

struct ConsoleKey {
  enum class Kind { key, end, timeout };
  Kind kind = Kind::end;
  std::string text;   // the key as Shift-JIS bytes (one or two); empty unless kind is key
};

// Waits for one key on fd, at most timeout_ms milliseconds (-1: no limit).
// A terminal is read in raw mode without echo for that one key (Ctrl+C
// still interrupts), and a key that sends UTF-8 comes back in Shift-JIS; the
// rest of an escape sequence is taken with it and the key is ESC. Anything
// else (a file, a pipe) gives its next byte, two for a double-byte
// character; end at its end.
ConsoleKey console_read_char(int fd, int timeout_ms = -1);

}  // namespace zolt
