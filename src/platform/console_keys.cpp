#include "platform/console_keys.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// Waits until fd can be read; false on timeout.
bool wait_readable(int fd, int timeout_ms) {
  pollfd p{fd, POLLIN, 0};
  for (;;) {
    const int r = ::poll(&p, 1, timeout_ms);
    if (r > 0) return true;
    if (r == 0) return false;
    if (errno != EINTR) return true;   // let the read tell what is wrong
  }
}

bool read_byte(int fd, char& c) {
  for (;;) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n == 1) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// UTF-8 continuation bytes that follow a lead byte.
int utf8_follow(unsigned char lead) {
  if (lead >= 0xF0) return 3;
  if (lead >= 0xE0) return 2;
  if (lead >= 0xC0) return 1;
  return 0;
}

}  // namespace

ConsoleKey console_read_char(int fd, int timeout_ms) {
  ConsoleKey key;
  const KeyByKey keys(fd);
  const bool terminal = keys.terminal();
  char c = 0;
  if (timeout_ms >= 0 && !wait_readable(fd, timeout_ms)) {
    key.kind = ConsoleKey::Kind::timeout;
  } else if (!read_byte(fd, c)) {
    key.kind = ConsoleKey::Kind::end;
  } else {
    key.kind = ConsoleKey::Kind::key;
    key.text.push_back(c);
    const unsigned char first = static_cast<unsigned char>(c);
    if (terminal) {
      std::string rest;
      const bool escape = first == 0x1B;
      int follow = escape ? 0 : (console_wants_sjis() ? (sjis::is_lead(first) ? 1 : 0) : utf8_follow(first));
      // The rest of the key's bytes are there already; an escape sequence
      // is taken whole.
      while ((follow > 0 || escape) && wait_readable(fd, 20)) {
        char d = 0;
        if (!read_byte(fd, d)) break;
        rest.push_back(d);
        if (follow > 0 && --follow == 0 && !escape) break;
      }
      if (escape) {
        key.text = "\x1b";
      } else if (!console_wants_sjis()) {
        key.text = sjis::from_host(key.text + rest);
      } else {
        key.text += rest;
      }
    } else if (sjis::is_lead(first) && read_byte(fd, c)) {
      key.text.push_back(c);
    }
  }
  return key;
}

}  // namespace zolt
