#include "platform/host_path_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zolt {

std::vector<std::string> host_path_folders() {
  const char* variable = std::getenv("PATH");
  const std::string path = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
  std::vector<std::string> folders;
  std::size_t pos = 0;
  while (pos <= path.size()) {
    std::size_t next = path.find(':', pos);
    if (next == std::string::npos) next = path.size();
    std::string folder = path.substr(pos, next - pos);
    pos = next + 1;
    if (!folder.empty() && folder[0] == '/') folders.push_back(std::move(folder));
  }
  return folders;
}

bool host_executable(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(host_path.c_str(), X_OK) == 0;
}

std::optional<std::string> find_on_host_path(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (host_executable(name)) return name;
    return std::nullopt;
  }
  for (const std::string& folder : host_path_folders()) {
    std::string candidate = folder.back() == '/' ? folder + name : folder + "/" + name;
    if (host_executable(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace zolt
