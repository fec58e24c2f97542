#include "tools/programs/attrib.h"

#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr std::uint8_t CHANGEABLE =
    dos_attr::read_only | dos_attr::hidden | dos_attr::system | dos_attr::archive;

std::uint8_t attribute_bit(char letter) {
  switch (letter) {
    case 'R': case 'r': return dos_attr::read_only;
    case 'A': case 'a': return dos_attr::archive;
    case 'S': case 's': return dos_attr::system;
    case 'H': case 'h': return dos_attr::hidden;
    default: return 0;
  }
}

std::string join_path(const std::string& folder, const std::string& name) {
  return with_separator(folder) + name;
}

struct Walk {
  Dos& dos;
  const AttribRequest& request;
  int out_fd;
  int err_fd;
  int found = 0;
  bool failed = false;
  int write_error = 0;   // errno of the listing's failed write: the walk stops

  bool list(const std::string& line) {
    write_error = console_write(out_fd, line);
    return write_error == 0;
  }

  // folder: canonical DOS folder ("C:\" or "C:\DIR"); name: the name part
  // with wildcards.
  void visit(const std::string& folder, const std::string& name) {
    DirSearch search;
    FindEntry entry;
    const std::uint8_t mask = dos_attr::hidden | dos_attr::system;
    for (int r = dos.find_first(join_path(folder, name), mask, search, entry); r == dos_error::none;
         r = dos.find_next(search, entry)) {
      if ((entry.attributes & dos_attr::directory) != 0) continue;
      ++found;
      const std::string path = join_path(folder, entry.name);
      if (request.set == 0 && request.clear == 0) {
        if (!list(attrib_line(entry.attributes, path) + "\r\n")) return;
        continue;
      }
      std::uint8_t now = static_cast<std::uint8_t>(
          ((entry.attributes & ~request.clear) | request.set) & CHANGEABLE);
      if (dos.set_attributes(path, now) != dos_error::none) {
        console_write(err_fd, "Access denied - " + visible_controls(path) + "\r\n");
        failed = true;
      }
    }
    if (!request.recurse) return;
    DirSearch folders;
    const std::uint8_t folder_mask = dos_attr::directory | dos_attr::hidden | dos_attr::system;
    for (int r = dos.find_first(join_path(folder, "*.*"), folder_mask, folders, entry);
         r == dos_error::none; r = dos.find_next(folders, entry)) {
      if ((entry.attributes & dos_attr::directory) == 0 || entry.name == "." || entry.name == "..")
        continue;
      visit(join_path(folder, entry.name), name);
      if (write_error != 0) return;
    }
  }
};

// A folder named without wildcards: the folder itself, as on DOS (its files
// are reached with "SUB\*.*").
int attrib_folder(Dos& dos, const AttribRequest& request, const std::string& given,
                  std::uint8_t attributes, int out_fd, int err_fd) {
  int error = 0;
  auto resolved = dos.resolve(given, &error);
  const std::string path = resolved ? resolved->dos_path : given;
  if (request.set == 0 && request.clear == 0) {
    if (const int error = console_write(out_fd, attrib_line(attributes, path) + "\r\n"); error != 0) {
      console_write(err_fd, "ATTRIB: " + write_failure_message(error) + "\r\n");
      return ATTRIB_OUTPUT_LOST;
    }
    return 0;
  }
  const std::uint8_t now = static_cast<std::uint8_t>(
      (((attributes & ~request.clear) | request.set) & CHANGEABLE) | dos_attr::directory);
  if (dos.set_attributes(path, now) != dos_error::none) {
    console_write(err_fd, "Access denied - " + visible_controls(path) + "\r\n");
    return 2;
  }
  return 0;
}

}  // namespace

bool parse_attrib_arguments(const std::vector<std::string>& args, AttribRequest& request,
                            std::string& error) {
  request = AttribRequest{};
  for (const std::string& a : args) {
    if (a.empty()) continue;
    if ((a[0] == '+' || a[0] == '-') && a.size() == 2 && attribute_bit(a[1]) != 0) {
      std::uint8_t bit = attribute_bit(a[1]);
      if (((a[0] == '+' ? request.clear : request.set) & bit) != 0) {
        error = "Invalid parameter - " + a;
        return false;
      }
      (a[0] == '+' ? request.set : request.clear) |= bit;
    } else if (a[0] == '+' || a[0] == '-') {
      error = "Invalid parameter - " + a;
      return false;
    } else if (a[0] == '/') {
      if (sjis::upper_ascii(a) != "/S") {
        error = "Invalid switch - " + a;
        return false;
      }
      request.recurse = true;
    } else if (!request.pattern.empty()) {
      error = "Too many parameters - " + a;
      return false;
    } else {
      request.pattern = a;
    }
  }
  return true;
}

std::string attrib_line(std::uint8_t attributes, const std::string& dos_path) {
  std::string line;
  line += (attributes & dos_attr::archive) ? 'A' : ' ';
  line += "  ";
  line += (attributes & dos_attr::system) ? 'S' : ' ';
  line += (attributes & dos_attr::hidden) ? 'H' : ' ';
  line += (attributes & dos_attr::read_only) ? 'R' : ' ';
  line += "     ";
  return line + visible_controls(dos_path);
}

int run_attrib(Dos& dos, const AttribRequest& request, int out_fd, int err_fd) {
  std::string pattern = request.pattern.empty() ? std::string("*.*") : request.pattern;
  std::uint8_t attributes = 0;
  if (ends_in_separator(pattern) || pattern.back() == ':') {
    pattern += "*.*";
  } else if (pattern.find_first_of("*?") == std::string::npos &&
             dos.get_attributes(pattern, attributes) == dos_error::none &&
             (attributes & dos_attr::directory) != 0) {
    return attrib_folder(dos, request, pattern, attributes, out_fd, err_fd);
  }
  int error = 0;
  auto resolved = dos.resolve(pattern, &error);
  if (!resolved) {
    if (error == dos_error::not_ready) {
      char letter = pattern.size() >= 2 && pattern[1] == ':' ? pattern[0]
                                                             : static_cast<char>('A' + dos.current_drive());
      if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
      console_write(err_fd, std::string("Not ready reading drive ") + letter + "\r\n");
    } else if (error == dos_error::invalid_drive) {
      console_write(err_fd, "Invalid drive\r\n");
    } else {
      console_write(err_fd, "Path not found - " + visible_controls(pattern) + "\r\n");
    }
    return 1;
  }
  const std::string& full = resolved->dos_path;
  std::size_t cut = last_separator(full);
  std::string folder = cut == std::string::npos ? full : full.substr(0, cut == 2 ? 3 : cut);
  std::string name = cut == std::string::npos ? full : full.substr(cut + 1);

  Walk walk{dos, request, out_fd, err_fd};
  walk.visit(folder, name);
  if (walk.write_error != 0) {
    console_write(err_fd, "ATTRIB: " + write_failure_message(walk.write_error) + "\r\n");
    return ATTRIB_OUTPUT_LOST;
  }
  if (walk.found == 0) {
    console_write(err_fd, "File not found - " + visible_controls(request.pattern.empty() ? pattern : request.pattern) +
                              "\r\n");
    return 1;
  }
  return walk.failed ? 2 : 0;
}

}  // namespace zolt
