// The host's own search path (PATH), with one rule for every program.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zolt {

// The folders of the host PATH, in order. Only absolute folders count: an
// empty or relative entry would name a folder under the host's working
// directory, which follows the DOS current drive and folder, so what it
// found would change as the user moves about. When PATH is unset, the
// folders /usr/local/bin, /usr/bin and /bin.
std::vector<std::string> host_path_folders();

// Whether host_path is a plain file with execute permission.
bool host_executable(const std::string& host_path);

// The host program name: the first FOLDER/name along the host PATH that is
// a plain executable file. A name with a "/" is a path already and is not
// searched: it is the answer when it is a plain executable file.
std::optional<std::string> find_on_host_path(const std::string& name);

}  // namespace zolt
