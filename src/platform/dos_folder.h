// A folder that one command makes many names in (COPY *.* D:\DEST over
// thousands of files): its names are listed once, so that each new name is
// known to be new without listing the folder again, as Dos::resolve must
// for a name it does not find at once (another spelling of it may be
// there). Existing names still go through Dos::resolve.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>

#include "platform/dos.h"

namespace zolt {

class DosFolderNames {
 public:
  // Lists the folder (a DOS path of an existing folder). 0, or the DOS
  // error (path_not_found for a file or a missing folder).
  int open(const Dos& dos, const std::string& dos_folder);

  // The folder as resolved.
  const ResolvedPath& folder() const { return folder_; }

  // name (one component, Shift-JIS) inside the folder, as Dos::resolve
  // gives it: an existing entry in whatever case it is spelt, a device, or
  // a name that does not exist yet, kept as given. nullopt with the DOS
  // error for a name that cannot be there (path_not_found).
  std::optional<ResolvedPath> entry(const std::string& name, int* error = nullptr) const;

  // True when an entry of that name (in any spelling) is there.
  bool has(const std::string& name) const;

  // A name the command has just made in the folder, or taken away.
  void made(const std::string& name);
  void removed(const std::string& name);

 private:
  const Dos* dos_ = nullptr;
  ResolvedPath folder_;
  std::unordered_set<std::string> names_;   // upper-cased (ASCII letters only)
};

}  // namespace zolt
