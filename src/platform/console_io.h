// Console text: the one rule by which every program of this system writes
// and reads text outside the full screen (the launcher's messages, the
// menu's console lines through its front end, the command interpreter, ZOL,
// the DOS runner, ADDDRV, DELDRV.EXE, ATTRIB, MORE).
//
// Text inside the programs is Shift-JIS. When it is written to a terminal it
// goes through the console filter (console_text.h: control bytes are shown,
// never obeyed) and is converted to UTF-8, unless ZOLT_CONSOLE=sjis (for a
// terminal that really shows Shift-JIS). Written anywhere else (a file, a
// pipe, NUL) it stays the bytes a DOS program writes, so "ECHO 日本語 >FILE"
// makes a Shift-JIS file. A line read from a terminal is host text (UTF-8)
// and becomes Shift-JIS, or is taken as it is with ZOLT_CONSOLE=sjis; text
// read from elsewhere is taken as it is.
#pragma once

#include <termios.h>

#include <string>
#include <string_view>

namespace zolt {

// What the rule looks at for one descriptor.
struct ConsoleForm {
  bool terminal = false;   // the descriptor is a terminal
  bool sjis = false;       // ZOLT_CONSOLE=sjis: the terminal shows Shift-JIS
};

// The form of the descriptor now (isatty and ZOLT_CONSOLE).
ConsoleForm console_form(int fd);

// The bytes that go out for Shift-JIS console text in that form.
std::string console_bytes(std::string_view sjis, ConsoleForm form);

// A line as it came in (without its line end), as Shift-JIS text.
std::string console_line(std::string_view bytes, ConsoleForm form);

// Writes all of sjis to the descriptor in its form, retrying short writes.
// Returns 0, or the errno of the write that failed (a full disk, the
// file-size limit, a closed pipe): the rest is lost, and the caller decides
// whether to say so.
int console_write(int fd, std::string_view sjis);

// The words for output that could not be written (the errno of the failed
// write), as DOS says them: "Insufficient disk space" for a full disk, a
// quota or the file-size limit, else "Write fault" with the host's reason.
std::string write_failure_message(int error);

// Control bytes for the terminal itself (CLS): written unfiltered, and only
// when the descriptor is a terminal.
int console_control(int fd, std::string_view bytes);

// Reads one line (without its CR LF or LF). False at the end of the input
// when nothing was read.
bool console_read_line(int fd, std::string& line);

// console_read_line for a prompt that Ctrl+C gives anew (interrupts.h): a
// read cut short by SIGINT drops what was typed. 1 a line, 0 the end of the
// input, -1 Ctrl+C (still pending for the caller to take).
int console_read_line_or_interrupt(int fd, std::string& line);

// Waits for one key press without echo (raw mode for that one key when the
// descriptor is a terminal; one byte otherwise). Returns at once at the end
// of the input. The key's first byte, or -1 at the end of the input.
int console_read_key(int fd);

// True when the descriptor is a terminal.
bool console_is_terminal(int fd);

// For the life of the object, a terminal gives each byte as it is typed
// and shows nothing (no line editing, no echo); then it is set back as it
// was. Nothing is changed on a descriptor that is not a terminal.
class KeyByKey {
 public:
  explicit KeyByKey(int fd);
  ~KeyByKey();
  KeyByKey(const KeyByKey&) = delete;
  KeyByKey& operator=(const KeyByKey&) = delete;
  bool terminal() const { return terminal_; }
  // Reads and drops what is waiting, without waiting for more.
  void drop_waiting();

 private:
  int fd_;
  bool terminal_ = false;
  termios saved_ {};
};

}  // namespace zolt
