#include "platform/dos_folder.h"

#include <sys/stat.h>

#include "platform/dos_internal.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

using namespace dos_internal;

int DosFolderNames::open(const Dos& dos, const std::string& dos_folder) {
  dos_ = &dos;
  names_.clear();
  int error = dos_error::none;
  std::optional<ResolvedPath> folder = dos.resolve(dos_folder, &error);
  if (!folder) return error;
  struct stat st {};
  if (folder->is_device || ::stat(folder->host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return dos_error::path_not_found;
  }
  bool listed = false;
  for (const HostName& name : list_folder(folder->host_path, &listed)) names_.insert(sjis::upper_ascii(name.dos));
  if (!listed) return dos_error::access_denied;
  folder_ = std::move(*folder);
  return dos_error::none;
}

std::optional<ResolvedPath> DosFolderNames::entry(const std::string& name, int* error) const {
  const auto fail = [&](int code) -> std::optional<ResolvedPath> {
    if (error != nullptr) *error = code;
    return std::nullopt;
  };
  if (dos_ == nullptr || name.empty() || has_separator(name) || name.find('/') != std::string::npos ||
      name == "." || name == "..") {
    return fail(dos_error::path_not_found);
  }
  const std::string path = with_separator(folder_.dos_path) + name;
  const std::string upper = sjis::upper_ascii(name);
  const std::string base = upper.substr(0, upper.find('.'));
  // Names that are there, and the devices, are resolved as any path is.
  if (names_.count(upper) != 0 || base == "NUL" || base == "CON") return dos_->resolve(path, error);
  std::optional<std::string> utf8 = strict_utf8(name);
  if (!utf8 || !dos_name_of(*utf8) || path.size() > DOS_PATH_MAX) return fail(dos_error::path_not_found);
  ResolvedPath out;
  out.drive = folder_.drive;
  out.dos_path = path;
  out.host_path = host_join(folder_.host_path, *utf8);
  if (error != nullptr) *error = dos_error::none;
  return out;
}

bool DosFolderNames::has(const std::string& name) const { return names_.count(sjis::upper_ascii(name)) != 0; }

void DosFolderNames::made(const std::string& name) { names_.insert(sjis::upper_ascii(name)); }

void DosFolderNames::removed(const std::string& name) { names_.erase(sjis::upper_ascii(name)); }

}  // namespace zolt
