#include "tools/programs/find.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_parsing.h"

namespace zolt {

namespace {

std::string unquoted(const std::string& s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

// Whether the text is in the line, starting where a character starts.
bool holds(const std::string& line, const std::string& text) {
  if (text.empty() || text.size() > line.size()) return false;
  for (std::size_t i = 0; i + text.size() <= line.size(); i += sjis::char_length(line, i)) {
    if (std::memcmp(line.data() + i, text.data(), text.size()) == 0) return true;
  }
  return false;
}

bool read_all(int fd, std::string& bytes) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string parse_find_arguments(const std::vector<std::string>& args, FindRequest& request) {
  request = FindRequest{};
  bool have_text = false;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '/') {
      const std::string s = sjis::upper_ascii(arg);
      if (s == "/V") {
        request.invert = true;
      } else if (s == "/C") {
        request.count = true;
      } else if (s == "/N") {
        request.numbers = true;
      } else if (s == "/I") {
        request.ignore_case = true;
      } else {
        return "FIND: Invalid switch - " + arg;
      }
      continue;
    }
    if (!have_text) {
      request.text = unquoted(arg);
      have_text = true;
    } else {
      request.files.push_back(arg);
    }
  }
  if (!have_text) return "FIND: Parameter format not correct";
  return "";
}

std::string find_lines(const std::string& bytes, const FindRequest& request, long& matches) {
  matches = 0;
  const std::string text = request.ignore_case ? sjis::upper_ascii(request.text) : request.text;
  std::string out;
  long number = 0;
  for (const std::string& line : text_lines(bytes)) {
    ++number;
    const bool found = holds(request.ignore_case ? sjis::upper_ascii(line) : line, text);
    if (found == request.invert) continue;
    ++matches;
    if (request.count) continue;
    if (request.numbers) out += "[" + std::to_string(number) + "]";
    out += line;
    out += "\r\n";
  }
  return out;
}

int run_find(const Dos& dos, const FindRequest& request, int in_fd, int out_fd, int err_fd) {
  long total = 0;
  bool failed = false;
  bool write_failed = false;
  const auto put = [&](const std::string& text) {
    if (console_write(out_fd, text) != 0) write_failed = true;
  };
  if (request.files.empty()) {
    std::string bytes;
    if (!read_all(in_fd, bytes)) {
      console_write(err_fd, "FIND: Read error\r\n");
      return 2;
    }
    long matches = 0;
    const std::string lines = find_lines(bytes, request, matches);
    put(request.count ? std::to_string(matches) + "\r\n" : lines);
    total = matches;
  }
  for (const std::string& file : request.files) {
    // A name with wildcards stands for the files it finds, each headed by
    // its own name.
    std::vector<std::string> names;
    if (has_wildcards(file)) {
      DirSearch search;
      FindEntry entry;
      for (int r = dos.find_first(file, 0, search, entry); r == dos_error::none; r = dos.find_next(search, entry)) {
        names.push_back(folder_part(file) + entry.name);
      }
    } else {
      names.push_back(file);
    }
    if (names.empty()) {
      console_write(err_fd, "File not found - " + visible_controls(sjis::upper_ascii(file)) + "\r\n");
      failed = true;
      continue;
    }
    for (const std::string& name : names) {
      std::string bytes;
      const int r = dos.read_file(name, bytes);
      if (r != dos_error::none) {
        console_write(err_fd, "File not found - " + visible_controls(sjis::upper_ascii(name)) + "\r\n");
        failed = true;
        continue;
      }
      long matches = 0;
      const std::string lines = find_lines(bytes, request, matches);
      const std::string head = "\r\n---------- " + visible_controls(sjis::upper_ascii(name));
      put(request.count ? head + ": " + std::to_string(matches) + "\r\n" : head + "\r\n" + lines);
      total += matches;
    }
  }
  if (write_failed) return 2;
  if (failed && total == 0) return 2;
  return total > 0 ? 0 : 1;
}

}  // namespace zolt
