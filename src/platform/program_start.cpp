// The rules around starting a program (see program_start.h): the child's
// environment, which programs are this system's own, and the host form of
// their arguments. The start itself is in program_spawn.cpp.
#include "platform/program_start.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "platform/dos.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

extern char** environ;

namespace zolt {

namespace {

std::string folder_of(const std::string& host_path) {
  return std::filesystem::path(host_path).parent_path().string();
}

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::vector<std::string> child_environment(const char* const* base, const EnvironmentSet& set) {
  std::vector<std::string> env;
  for (const char* const* e = base; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : set) {
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=') {
        replaced = true;
        break;
      }
    }
    if (!replaced) env.emplace_back(entry);
  }
  for (const auto& [name, value] : set) env.push_back(name + "=" + value);
  return env;
}

std::pair<std::string, std::string> drive_map_variable(const Dos& dos) {
  return {"ZOLT_DRIVES", dos.drives().to_string()};
}


bool is_own_program(const std::string& host_path, const std::string& own_folder) {
  std::error_code ec;
  return std::filesystem::equivalent(folder_of(host_path), own_folder, ec);
}

std::optional<std::string> translate_argument(const Dos& dos, const std::string& arg) {
  const std::string as_text = sjis::to_utf8(arg);
  if (arg.empty() || arg[0] == '-' || arg[0] == '/') return as_text;
  if (arg.find_first_of("*?") != std::string::npos) return as_text;
  const bool written_as_path =
      (arg.size() >= 2 && ascii_letter(arg[0]) && arg[1] == ':') || has_separator(arg);
  int error = 0;
  bool link_out = false;
  auto resolved = dos.resolve(arg, &error, &link_out);
  if (link_out) return std::nullopt;
  if (!resolved || resolved->is_device || resolved->host_path.empty()) return as_text;
  struct stat st {};
  if (::stat(resolved->host_path.c_str(), &st) == 0) return resolved->host_path;
  if (written_as_path) {
    const std::string folder = folder_of(resolved->host_path);
    if (::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return resolved->host_path;
  }
  return as_text;
}

bool argument_leads_out(const Dos& dos, const std::string& arg) { return !translate_argument(dos, arg); }

HostArguments host_arguments(const Dos& dos, bool own_program, const std::vector<std::string>& args) {
  HostArguments out;
  out.args.reserve(args.size());
  for (const std::string& a : args) {
    if (own_program) {
      out.args.push_back(sjis::to_utf8(a));
      continue;
    }
    std::optional<std::string> host = translate_argument(dos, a);
    if (!host) {
      out.refused = a;
      const bool lettered = a.size() >= 2 && ascii_letter(a[0]) && a[1] == ':';
      out.refused_drive = lettered ? sjis::upper_ascii(a.substr(0, 1))[0] : static_cast<char>('A' + dos.current_drive());
      return out;
    }
    out.args.push_back(std::move(*host));
  }
  return out;
}

}  // namespace zolt
