#include "platform/console_io.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console_text.h"
#include "platform/interrupts.h"
#include "platform/sjis.h"
#include "platform/write_all.h"

namespace zolt {

bool console_is_terminal(int fd) { return ::isatty(fd) == 1; }

ConsoleForm console_form(int fd) {
  ConsoleForm form;
  form.terminal = console_is_terminal(fd);
  form.sjis = console_wants_sjis();
  return form;
}

std::string console_bytes(std::string_view sjis, ConsoleForm form) {
  if (!form.terminal) return std::string(sjis);
  return terminal_text(sjis, form.sjis);
}

// Host text from the terminal: UTF-8 with a Shift-JIS form is converted,
// anything else is taken as the Shift-JIS bytes it already is.
std::string console_line(std::string_view bytes, ConsoleForm form) {
  if (!form.terminal || form.sjis) return std::string(bytes);
  return sjis::from_host(bytes);
}

namespace {

// Text that every form writes as it is: printable ASCII, TAB and line ends
// (a CR only before its LF). Such text needs no look at the descriptor.
bool plain_ascii(std::string_view s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x20 && c < 0x7F) continue;
    if (c == '\n' || c == '\t') continue;
    if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') continue;
    return false;
  }
  return true;
}

}  // namespace

int console_write(int fd, std::string_view sjis) {
  if (sjis.empty()) return 0;
  if (plain_ascii(sjis)) return write_all(fd, sjis);
  return write_all(fd, console_bytes(sjis, console_form(fd)));
}

std::string write_failure_message(int error) {
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) return "Insufficient disk space";
  return "Write fault (" + sjis::from_utf8_lossy(std::strerror(error)) + ")";
}

int console_control(int fd, std::string_view bytes) {
  return console_is_terminal(fd) ? write_all(fd, bytes) : 0;
}

namespace {

// 1 a line, 0 the end of the input, -1 cut short by Ctrl+C (when asked to).
int read_line(int fd, std::string& line, bool stop_on_interrupt) {
  line.clear();
  bool any = false;
  char c = 0;
  for (;;) {
    ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) {
      if (stop_on_interrupt && interrupt_pending()) {
        line.clear();
        return -1;
      }
      continue;
    }
    if (n <= 0) break;
    any = true;
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = console_line(line, console_form(fd));
  return any ? 1 : 0;
}

}  // namespace

bool console_read_line(int fd, std::string& line) { return read_line(fd, line, false) == 1; }

int console_read_line_or_interrupt(int fd, std::string& line) { return read_line(fd, line, true); }

KeyByKey::KeyByKey(int fd) : fd_(fd) {
  terminal_ = console_is_terminal(fd) && ::tcgetattr(fd, &saved_) == 0;
  if (!terminal_) return;
  termios raw = saved_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  ::tcsetattr(fd, TCSANOW, &raw);
}

KeyByKey::~KeyByKey() {
  if (terminal_) ::tcsetattr(fd_, TCSANOW, &saved_);
}

void KeyByKey::drop_waiting() {
  if (!terminal_) return;
  termios drain = saved_;
  drain.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
  drain.c_cc[VMIN] = 0;
  drain.c_cc[VTIME] = 0;
  ::tcsetattr(fd_, TCSANOW, &drain);
  char rest[32];
  while (::read(fd_, rest, sizeof rest) > 0) {
  }
}

int console_read_key(int fd) {
  KeyByKey keys(fd);
  char c = 0;
  ssize_t n = 0;
  do {
    n = ::read(fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  // The rest of a key that sends several bytes (an escape sequence, a
  // UTF-8 character) belongs to the same press: take it too, without
  // waiting, so it does not reach the next program as typed text.
  keys.drop_waiting();
  return n == 1 ? static_cast<unsigned char>(c) : -1;
}

}  // namespace zolt
