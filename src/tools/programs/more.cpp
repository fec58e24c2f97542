#include "tools/programs/more.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/console_io.h"
#include "platform/screen.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// Screen lines that a line of text (without its line end) fills.
int screen_lines(const std::string& line) {
  std::size_t columns = 0;
  for (std::size_t i = 0; i < line.size(); i += sjis::char_length(line, i)) {
    columns += line[i] == '\t' ? 8 - columns % 8 : sjis::char_length(line, i);
  }
  if (columns == 0) return 1;
  return static_cast<int>((columns + TEXT_COLS - 1) / TEXT_COLS);
}

// Waits for a key on key_fd; false when no more keys can come.
bool wait_for_key(int key_fd) {
  if (console_is_terminal(key_fd)) {
    console_read_key(key_fd);
    return true;
  }
  char c = 0;
  ssize_t n = 0;
  do {
    n = ::read(key_fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

}  // namespace

int run_more(int in_fd, int out_fd, int key_fd, int err_fd) {
  const auto lost = [err_fd](int error) {
    console_write(err_fd, "MORE: " + write_failure_message(error) + "\r\n");
    return 1;
  };
  std::string pending;   // text read but not yet shown (up to a line end)
  int used = 0;          // screen lines shown on this page
  bool paging = key_fd >= 0;
  char buffer[4096];
  bool end = false;
  while (!end) {
    ssize_t n = ::read(in_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      end = true;
    } else {
      pending.append(buffer, static_cast<std::size_t>(n));
    }
    std::size_t start = 0;
    for (;;) {
      std::size_t lf = pending.find('\n', start);
      if (lf == std::string::npos) {
        if (!end || start >= pending.size()) break;
        lf = pending.size() - 1;   // the last line without a line end
      }
      std::string line = pending.substr(start, lf + 1 - start);
      start = lf + 1;
      std::string bare = line;
      while (!bare.empty() && (bare.back() == '\n' || bare.back() == '\r')) bare.pop_back();
      const int lines = screen_lines(bare);
      if (paging && used > 0 && used + lines > MORE_PAGE_LINES) {
        if (const int error = console_write(out_fd, MORE_PROMPT); error != 0) return lost(error);
        paging = wait_for_key(key_fd);
        if (const int error = console_write(out_fd, "\r\n"); error != 0) return lost(error);
        used = 0;
      }
      if (const int error = console_write(out_fd, line); error != 0) return lost(error);
      used += lines;
    }
    pending.erase(0, start);
  }
  return 0;
}

}  // namespace zolt
