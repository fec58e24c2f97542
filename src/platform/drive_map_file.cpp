// The drive map file: the map of ZOLT_DRIVES kept one drive a line in the
// user's configuration folder (see drives.h).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/drives.h"

namespace zolt {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view line) {
  std::size_t first = 0, last = line.size();
  while (first < last && is_blank(line[first])) ++first;
  while (last > first && is_blank(line[last - 1])) --last;
  return std::string(line.substr(first, last - first));
}

bool absolute_folder(const char* value) { return value != nullptr && value[0] == '/'; }

}  // namespace

std::optional<DriveMap> DriveMap::parse_file(std::string_view text, const std::string& file_name,
                                             const std::string& home, std::string& error) {
  DriveMap map;
  map.file_ = file_name;
  int first_line[26] = {};
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = text.find('\n', pos);
    if (next == std::string_view::npos) next = text.size();
    std::string line = trimmed(text.substr(pos, next - pos));
    pos = next + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;

    const std::string where = file_name + ":" + std::to_string(number) + ": ";
    const std::string quoted = "\"" + line + "\"";
    // The launcher hands the map on in ZOLT_DRIVES, where ";" parts entries
    // and a NUL byte would end the value.
    if (line.find(';') != std::string::npos) {
      error = where + "\";\" in " + quoted + " (one drive a line, and no folder of the map may hold \";\")";
      return std::nullopt;
    }
    if (line.find('\0') != std::string::npos) {
      error = where + "a NUL byte in the line (a drive map file is text)";
      return std::nullopt;
    }
    // The folder is absolute, or in the home folder: a map must not change
    // with the folder a program is started in.
    if (line.size() >= 3 && line[1] == '=' && line[2] != '/' && line[2] != ',') {
      if (line[2] == '~' && (line.size() == 3 || line[3] == '/' || line[3] == ',')) {
        if (home.empty() || home[0] != '/') {
          error = where + "\"~\" in " + quoted + " needs HOME, an absolute folder";
          return std::nullopt;
        }
        line = line.substr(0, 2) + home + line.substr(3);
      } else {
        error = where + "the folder of " + quoted + " is relative (give an absolute folder, or one that begins with ~/)";
        return std::nullopt;
      }
    }
    DriveEntry drive;
    std::string problem;
    if (!parse_entry(line, "/", drive, problem)) {
      error = where + problem;
      return std::nullopt;
    }
    if (first_line[drive.number] != 0) {
      error = where + "drive " + std::string(1, line[0]) + " is given twice (first on line " +
              std::to_string(first_line[drive.number]) + ")";
      return std::nullopt;
    }
    first_line[drive.number] = number;
    map.entries_.push_back(drive);
    map.lines_.push_back(number);
  }
  if (map.entries_.empty()) {
    error = file_name + ": no drive is given (expected lines X=FOLDER[,KIND], such as C=/srv/pc98/c)";
    return std::nullopt;
  }
  map.assign_device_codes();
  return map;
}

std::string drive_map_file_path() {
  // A relative XDG_CONFIG_HOME is to be ignored (XDG Base Directory).
  const char* config = std::getenv("XDG_CONFIG_HOME");
  if (absolute_folder(config)) return std::string(config) + "/zolt/drives";
  const char* home = std::getenv("HOME");
  if (absolute_folder(home)) return std::string(home) + "/.config/zolt/drives";
  return {};
}

std::optional<DriveMap> read_drive_map_file(const std::string& path, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file (or something on the way that is not a folder): no map here.
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    error = "cannot read the drive map " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      // A folder opens, and its read fails (EISDIR).
      error = "cannot read the drive map " + path + ": " + std::strerror(errno);
      ::close(fd);
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  const char* home = std::getenv("HOME");
  return DriveMap::parse_file(text, path, home != nullptr ? home : "", error);
}

std::string no_drive_map_notice(const std::string& cwd, const std::string& file) {
  const std::string where = file.empty() ? std::string("~/.config/zolt/drives") : file;
  return "No drive map, so drive C is the working directory " + cwd +
         "; to keep a map, write one drive a line such as \"C=" + cwd + "\" or \"A=/media/floppy,fd\" into " +
         where + " (see zolt-drives(5)), or set ZOLT_DRIVES.";
}

}  // namespace zolt
