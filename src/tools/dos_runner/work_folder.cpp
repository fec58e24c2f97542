#include "tools/dos_runner/work_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace zolt {
namespace {

constexpr const char* PREFIX = "zolt-dos-";
constexpr const char* OWNER = "/.owner";

// The lock is taken on a file of another name and only then renamed to
// .owner, so that another session never finds an .owner that is not yet
// locked.
int take_owner_lock(const std::string& folder) {
  const std::string staged = folder + "/.owner.new";
  const int fd = ::open(staged.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return -1;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(staged.c_str(), (folder + OWNER).c_str()) != 0) {
    ::close(fd);
    ::unlink(staged.c_str());
    return -1;
  }
  return fd;
}

}  // namespace

std::string work_folder_parent() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
}

WorkFolder::WorkFolder() {
  const std::string parent = work_folder_parent();
  remove_abandoned_work_folders(parent);
  std::string pattern = parent + "/" + PREFIX + "XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return;
  path_ = pattern;
  // Without its lock the folder is still a good work folder; it is only
  // left behind if this process is killed.
  owner_ = take_owner_lock(path_);
}

WorkFolder::~WorkFolder() {
  if (!path_.empty() && !keep_) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  if (owner_ >= 0) ::close(owner_);
}

void WorkFolder::keep() {
  keep_ = true;
  if (!path_.empty()) ::unlink((path_ + OWNER).c_str());
}

int remove_abandoned_work_folders(const std::string& parent) {
  DIR* dir = ::opendir(parent.c_str());
  if (dir == nullptr) return 0;
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::string_view(entry->d_name).rfind(PREFIX, 0) == 0) names.emplace_back(entry->d_name);
  }
  ::closedir(dir);

  int removed = 0;
  for (const std::string& name : names) {
    const std::string folder = parent + "/" + name;
    struct stat st {};
    // Only a real folder of this user: never a link, never another's.
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const int fd = ::open((folder + OWNER).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    const bool abandoned = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (abandoned) {
      std::error_code ec;
      if (std::filesystem::remove_all(folder, ec) > 0 && !ec) ++removed;
    }
    ::close(fd);
  }
  return removed;
}

}  // namespace zolt
