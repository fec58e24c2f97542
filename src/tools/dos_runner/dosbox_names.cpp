// The names DOSBox 0.74 gives the entries of a host folder that it mounts.
// DOSBox does not convert host names: it sees the bytes of the UTF-8 name,
// upper-cases the ASCII letters and keeps a name that fits 8.3 (without
// blanks) as it is. Any other name gets a short name: blanks removed, the
// first letters, "~", a number and the first three letters of the last
// extension. The number counts up among the long names that share those
// first letters, in the order the folder lists its entries (DOSBox reads the
// folder with readdir, as we do here). Folders on the way to the program
// and to the current folder are named this way, so that the emulator finds
// the very entries we resolved; a folder a DOS program leaves is named back
// the same way.
#include <dirent.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"

namespace zolt {

namespace {

struct LongName {
  std::string base;   // the letters the short name starts with
  int number = 0;
};

std::string upper_bytes(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

std::string short_name(const std::string& host_name, std::vector<LongName>& long_names) {
  std::string name = upper_bytes(host_name);
  bool make_short = false;
  std::string without_blanks;
  for (char c : name) {
    if (c == ' ') {
      make_short = true;
    } else {
      without_blanks.push_back(c);
    }
  }
  name = without_blanks;
  std::size_t dot = name.find('.');
  std::size_t start = 0;
  if (dot != std::string::npos && name.size() - dot > 4) {
    // A long extension: leading dots are dropped, as DOSBox does it.
    while (start < name.size() && name[start] == '.') ++start;
    make_short = true;
  }
  const std::string rest = name.substr(start);
  dot = rest.find('.');
  const std::size_t length = dot == std::string::npos ? rest.size() : dot;
  if (length > 8) make_short = true;
  if (!make_short) return rest;

  // The number: one more than the long names before it with the same first
  // letters (six of them, or all when the name is shorter).
  const std::string base = rest.substr(0, length < 6 ? length : 6);
  int number = 1;
  for (const LongName& earlier : long_names) {
    if (earlier.base == base && earlier.number >= number) number = earlier.number + 1;
  }
  long_names.push_back({base, number});
  const std::string digits = std::to_string(number);
  const std::size_t keep = length + digits.size() + 1 > 8 ? 8 - digits.size() - 1 : length;
  std::string result = rest.substr(0, keep) + "~" + digits;
  if (dot != std::string::npos) result += rest.substr(rest.rfind('.'), 4);
  return result;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> dosbox_names(const std::string& host_folder) {
  std::vector<std::pair<std::string, std::string>> names;
  DIR* dir = ::opendir(host_folder.c_str());
  if (dir == nullptr) return names;
  std::vector<LongName> long_names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    names.emplace_back(entry->d_name, short_name(entry->d_name, long_names));
  }
  ::closedir(dir);
  return names;
}

std::optional<std::string> host_names_of_dosbox_path(const std::string& drive_folder,
                                                     const std::string& folder_below) {
  std::string folder = drive_folder;
  std::string dos;
  std::size_t pos = 0;
  while (pos < folder_below.size()) {
    std::size_t cut = folder_below.find('\\', pos);
    if (cut == std::string::npos) cut = folder_below.size();
    const std::string name = upper_bytes(folder_below.substr(pos, cut - pos));
    pos = cut + 1;
    if (name.empty()) continue;
    bool found = false;
    for (const auto& [host, emulator] : dosbox_names(folder)) {
      if (emulator == name) {
        dos += "\\" + sjis::from_host(host);
        folder = folder == "/" ? "/" + host : folder + "/" + host;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return dos.empty() ? std::string("\\") : dos;
}

}  // namespace zolt
