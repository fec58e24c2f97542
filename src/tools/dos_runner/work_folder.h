// The DOS session's work folder: a fresh folder under $TMPDIR (else /tmp)
// named zolt-dos-XXXXXX, removed with everything in it when the session is
// over.
//
// A session whose process is ended by SIGKILL (or dies of a fault) cannot
// remove its folder. So each living session holds a lock (flock) on the
// file .owner in its folder, which the kernel lets go however the process
// ends, and every new session first removes the folders of this user whose
// lock nobody holds. A folder kept on purpose (ZOLT_DOS_KEEP) gives up its
// .owner file and is never removed by another session; nor is one without
// it, whoever made it.
#pragma once

#include <string>

namespace zolt {

class WorkFolder {
 public:
  WorkFolder();  // path() is empty when the folder could not be made
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& path() const { return path_; }
  // Leaves the folder in place when the session ends, for a look inside.
  void keep();

 private:
  std::string path_;
  int owner_ = -1;  // the locked .owner file
  bool keep_ = false;
};

// The folder work folders are made in: $TMPDIR when it is an absolute path,
// else /tmp.
std::string work_folder_parent();

// Removes the work folders in `parent` that belong to this user and whose
// session is gone (their .owner file is there and nobody holds its lock).
// Returns how many were removed.
int remove_abandoned_work_folders(const std::string& parent);

}  // namespace zolt
