// DOS paths on the host: the current drive and directories, resolving DOS
// paths inside the mapped folders, and the way back from a host path.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/sjis.h"

namespace zolt {

namespace dos_internal {

std::optional<std::string> dos_name_of(std::string_view host_name) {
  if (host_name.empty() || host_name == "." || host_name == "..") return std::nullopt;
  // Plain ASCII is its own Shift-JIS form (most names are).
  if (std::all_of(host_name.begin(), host_name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    if (host_name.find_first_of(std::string_view("\\/:\0", 4)) != std::string_view::npos) return std::nullopt;
    return std::string(host_name);
  }
  std::optional<std::string> name = sjis::from_utf8(host_name);
  if (!name) return std::nullopt;
  for (std::size_t pos = 0; pos < name->size();) {
    const std::size_t length = sjis::char_length(*name, pos);
    if (length == 1) {
      const char c = (*name)[pos];
      if (c == '\\' || c == '/' || c == ':' || c == '\0') return std::nullopt;
    }
    pos += length;
  }
  return name;
}

std::vector<HostName> list_folder(const std::string& host_folder, bool* listed) {
  std::vector<HostName> names;
  if (listed != nullptr) *listed = false;
  DIR* dir = opendir(host_folder.c_str());
  if (dir == nullptr) return names;
  errno = 0;
  while (const dirent* entry = readdir(dir)) {
    if (std::optional<std::string> name = dos_name_of(entry->d_name)) {
      names.push_back(HostName{entry->d_name, std::move(*name), entry->d_type});
    }
    errno = 0;
  }
  const bool complete = errno == 0;
  closedir(dir);
  if (listed != nullptr) *listed = complete;
  // Sorted through their places, so that each name is moved once (a big
  // folder holds thousands) and each pair compared once.
  std::vector<std::uint32_t> order(names.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&names](std::uint32_t i, std::uint32_t j) {
    const int by_dos = names[i].dos.compare(names[j].dos);
    return by_dos != 0 ? by_dos < 0 : names[i].host < names[j].host;
  });
  std::vector<HostName> sorted;
  sorted.reserve(names.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(names[i]));
  return sorted;
}

std::optional<std::string> strict_utf8(std::string_view sjis) {
  std::string utf8 = sjis::to_utf8(sjis);
  // U+FFFD has no Shift-JIS form, so it only appears for bad bytes.
  if (utf8.find("\xEF\xBF\xBD") != std::string::npos) return std::nullopt;
  return utf8;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t pos = 0; pos < a.size();) {
    const std::size_t length = sjis::char_length(a, pos);
    if (length == 2) {
      if (a[pos] != b[pos] || a[pos + 1] != b[pos + 1]) return false;
    } else {
      char x = a[pos], y = b[pos];
      if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
      if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
      if (x != y) return false;
    }
    pos += length;
  }
  return true;
}

std::vector<std::string> split_dos(std::string_view path) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t pos = 0; pos < path.size();) {
    const std::size_t length = sjis::char_length(path, pos);
    if (length == 1 && (path[pos] == '\\' || path[pos] == '/')) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.append(path.substr(pos, length));
    }
    pos += length;
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

std::string host_join(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

bool host_within(const std::string& root, const std::string& path) {
  if (root == "/") return !path.empty() && path[0] == '/';
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

std::string normalise_host(const std::string& absolute) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (pos <= absolute.size()) {
    std::size_t next = absolute.find('/', pos);
    if (next == std::string::npos) next = absolute.size();
    const std::string part = absolute.substr(pos, next - pos);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = next + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::optional<std::string> real_path(const std::string& path) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return std::nullopt;
  std::string out = resolved;
  std::free(resolved);
  return out;
}

std::string real_root(const DriveEntry& drive) {
  if (std::optional<std::string> real = real_path(drive.host_folder)) return *real;
  return drive.host_folder;
}

int error_of_errno(int error, int fallback) {
  switch (error) {
    case ENOENT:
      return dos_error::file_not_found;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::path_not_found;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
    case ETXTBSY:
      return dos_error::access_denied;
    case EROFS:
      return dos_error::write_protected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return dos_error::write_fault;
    default:
      return fallback;
  }
}

bool makeable_name(const std::string& name) {
  for (std::size_t pos = 0; pos < name.size();) {
    const std::size_t length = sjis::char_length(name, pos);
    if (length == 1) {
      const unsigned char c = static_cast<unsigned char>(name[pos]);
      if (c == '*' || c == '?' || c < 0x20 || c == 0x7F) return false;
    }
    pos += length;
  }
  return true;
}

}  // namespace dos_internal

using namespace dos_internal;

namespace {

bool is_folder(const std::string& host_path) {
  struct stat st {};
  return stat(host_path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string working_directory() {
  std::string cwd;
  if (char* here = getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  return cwd;
}

// The device a last component names: "NUL" or "CON" with any extension.
std::optional<std::string> device_of(const std::string& component) {
  const std::string base = sjis::upper_ascii(component.substr(0, component.find('.')));
  if (base == "NUL" || base == "CON") return base;
  return std::nullopt;
}

// The entry of host_folder that a DOS component names: an exact match of the
// Shift-JIS form wins, else the first (in Shift-JIS order) that matches
// without regard to ASCII case. When nothing matched because the folder
// could not be looked at (not listable, a search the host refused),
// unsearchable is set: the name may well be there. An exact match leaves
// its lstat in exact_stat and sets have_stat (the caller need not ask again).
std::optional<HostName> find_entry(const std::string& host_folder, const std::string& component,
                                   bool& unsearchable, struct stat& exact_stat, bool& have_stat) {
  unsearchable = false;
  have_stat = false;
  bool exact_unknown = false;
  if (std::optional<std::string> utf8 = strict_utf8(component)) {
    if (lstat(host_join(host_folder, *utf8).c_str(), &exact_stat) == 0) {
      std::optional<std::string> name = dos_name_of(*utf8);
      if (name && *name == component) {
        have_stat = true;
        return HostName{*utf8, *name};
      }
    } else if (errno != ENOENT && errno != ENOTDIR) {
      exact_unknown = true;
    }
  }
  std::optional<HostName> found;
  bool listed = false;
  for (HostName& name : list_folder(host_folder, &listed)) {
    if (name.dos == component) return name;
    if (!found && same_name(name.dos, component)) found = name;
  }
  if (!found && (exact_unknown || !listed)) unsearchable = is_folder(host_folder);
  return found;
}

}  // namespace

Dos::Dos(DriveMap drives) : drives_(std::move(drives)), current_dirs_(26) {
  ignore_file_size_signal();
  const std::string cwd = working_directory();
  const DriveEntry* best = nullptr;
  std::string best_root;
  for (const DriveEntry& drive : drives_.entries()) {
    for (const std::string& root : {drive.host_folder, real_root(drive)}) {
      if (!cwd.empty() && host_within(root, cwd) && (best == nullptr || root.size() > best_root.size())) {
        best = &drive;
        best_root = root;
      }
    }
  }
  if (best != nullptr) {
    current_drive_ = best->number;
    const std::string rest = cwd.substr(std::min(cwd.size(), best_root == "/" ? 0 : best_root.size()));
    std::string dos;
    bool expressible = true;
    for (const std::string& part : split_dos(rest)) {
      std::optional<std::string> name = dos_name_of(part);
      if (!name) {
        expressible = false;
        break;
      }
      dos += (dos.empty() ? "" : "\\") + *name;
    }
    // A working directory that DOS cannot spell (a name without a Shift-JIS
    // form, or too long a path) is left for the drive's root.
    if (expressible && dos.size() + 3 <= DOS_PATH_MAX) {
      current_dirs_[current_drive_] = dos;
    } else {
      follow_current_directory();
    }
    return;
  }
  if (drives_.entries().empty()) return;  // nothing mapped: drive C, and every path is an invalid drive
  // Outside every drive: to the root of the first drive in the map. When its
  // folder does not exist (a floppy without a medium, say) the host working
  // directory stays where it is, and that drive is still the current drive,
  // so that DOS paths mean the same to every program of the map.
  current_drive_ = drives_.entries().front().number;
  follow_current_directory();
}

int Dos::current_drive() const { return current_drive_; }

int Dos::set_current_drive(int drive) {
  const DriveEntry* entry = drives_.find(drive);
  if (entry == nullptr) return dos_error::invalid_drive;
  if (drives_.sense(drive) & SENSE_NOT_READY) return dos_error::not_ready;
  current_drive_ = drive;
  follow_current_directory();
  return dos_error::none;
}

std::string Dos::current_directory(int drive) const {
  if (drive < 0 || drive >= static_cast<int>(current_dirs_.size())) return "";
  return current_dirs_[drive];
}

int Dos::change_directory(const std::string& dos_path) {
  std::optional<ResolvedPath> resolved = resolve(dos_path);
  if (!resolved || resolved->is_device || !is_folder(resolved->host_path)) return dos_error::path_not_found;
  // The canonical path without "X:\".
  current_dirs_[resolved->drive] = resolved->dos_path.substr(3);
  if (resolved->drive == current_drive_) follow_current_directory();
  return dos_error::none;
}

void Dos::follow_current_directory() const {
  const DriveEntry* entry = drives_.find(current_drive_);
  if (entry == nullptr) return;
  std::string target = entry->host_folder;
  if (std::optional<ResolvedPath> resolved = resolve(std::string(1, static_cast<char>('A' + current_drive_)) +
                                                     ":\\" + current_dirs_[current_drive_])) {
    target = resolved->host_path;
  }
  if (chdir(target.c_str()) != 0) {
    // The folder is gone: the drive's root, when there is one.
    if (chdir(entry->host_folder.c_str()) != 0) return;
  }
}

std::optional<ResolvedPath> Dos::resolve(const std::string& dos_path, int* error, bool* link_out) const {
  if (link_out != nullptr) *link_out = false;
  const auto fail = [&](int code) -> std::optional<ResolvedPath> {
    if (error != nullptr) *error = code;
    return std::nullopt;
  };
  const auto fail_link = [&](int code) -> std::optional<ResolvedPath> {
    if (link_out != nullptr) *link_out = true;
    return fail(code);
  };
  if (dos_path.size() > DOS_PATH_MAX || dos_path.find('\0') != std::string::npos) {
    return fail(dos_error::path_not_found);
  }

  int drive = current_drive_;
  std::string rest = dos_path;
  if (dos_path.size() >= 2 && dos_path[1] == ':') {
    char letter = dos_path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') return fail(dos_error::invalid_drive);
    drive = letter - 'A';
    rest = dos_path.substr(2);
  }
  const DriveEntry* entry = drives_.find(drive);
  if (entry == nullptr) return fail(dos_error::invalid_drive);
  // A floppy without a medium: nothing below its folder is looked at.
  if (drives_.sense(drive) & SENSE_NOT_READY) return fail(dos_error::not_ready);

  // The components from the root: the current directory first for a
  // relative path; "." is skipped and ".." stops at the root.
  std::vector<std::string> components;
  const bool absolute = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
  std::vector<std::string> given = split_dos(rest);
  if (!absolute) {
    std::vector<std::string> base = split_dos(current_dirs_[drive]);
    base.insert(base.end(), given.begin(), given.end());
    given = std::move(base);
  }
  for (std::string& part : given) {
    if (part == ".") continue;
    if (part == "..") {
      if (!components.empty()) components.pop_back();
      continue;
    }
    components.push_back(std::move(part));
  }

  ResolvedPath out;
  out.drive = drive;
  out.dos_path = std::string(1, static_cast<char>('A' + drive)) + ":\\";
  out.host_path = entry->host_folder;
  // The drive's real folder, looked up only when a link needs it.
  std::optional<std::string> root;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string& component = components[i];
    const bool last = i + 1 == components.size();
    if (last) {
      if (std::optional<std::string> device = device_of(component)) {
        // "X:\DIR\NUL" stands for the null device when DIR exists (the old
        // way of testing for a folder), so the folders on the way count.
        out.dos_path += component;
        out.host_path = *device == "NUL" ? "/dev/null" : "";
        out.is_device = true;
        break;
      }
    }
    bool unsearchable = false;
    struct stat st {};
    bool have_stat = false;
    std::optional<HostName> found = find_entry(out.host_path, component, unsearchable, st, have_stat);
    if (!found) {
      // A folder that cannot be looked into: the name may exist, so it is
      // neither "not found" nor free to be made.
      if (unsearchable) return fail(dos_error::access_denied);
      if (!last) return fail(dos_error::path_not_found);
      // A name that does not exist yet is kept as given (wildcards too: a
      // caller may search with it); it must be one the host can hold and DOS
      // can see again. The operations that create a name refuse wildcards.
      std::optional<std::string> utf8 = strict_utf8(component);
      if (!utf8 || !dos_name_of(*utf8)) return fail(dos_error::path_not_found);
      out.dos_path += component;
      out.host_path = host_join(out.host_path, *utf8);
      break;
    }
    const std::string next = host_join(out.host_path, found->host);
    if (!have_stat) have_stat = lstat(next.c_str(), &st) == 0;
    const bool link = have_stat && S_ISLNK(st.st_mode);
    if (link) {
      // A symbolic link must stay inside the drive. One that leads outside,
      // or nowhere, is refused with access_denied rather than "not found":
      // the entry is there, and a caller told "not found" might go on to
      // create a file of that name, which would go through the link.
      std::optional<std::string> target = real_path(next);
      if (!target) return fail_link(last ? dos_error::access_denied : dos_error::path_not_found);
      if (!root) root = real_root(*entry);
      if (!host_within(*root, *target)) return fail_link(dos_error::access_denied);
    }
    // (What is not a link is a folder exactly when its lstat says so.)
    if (!last && !(have_stat && !link ? S_ISDIR(st.st_mode) : is_folder(next))) return fail(dos_error::path_not_found);
    out.dos_path += found->dos;
    if (!last) out.dos_path += '\\';
    out.host_path = next;
  }
  if (out.dos_path.size() > DOS_PATH_MAX) return fail(dos_error::path_not_found);
  if (error != nullptr) *error = dos_error::none;
  return out;
}

std::optional<std::string> Dos::dos_path_of_host(const std::string& host_path) const {
  if (host_path.empty()) return std::nullopt;
  // Lexically normalised and absolute.
  std::string absolute = host_path[0] == '/' ? host_path : host_join(working_directory(), host_path);
  const std::string normal = normalise_host(absolute);

  const auto spell = [&](const std::string& path) -> std::optional<std::string> {
    const DriveEntry* best = nullptr;
    std::string best_root;
    for (const DriveEntry& drive : drives_.entries()) {
      for (const std::string& root : {drive.host_folder, real_root(drive)}) {
        if (host_within(root, path) && (best == nullptr || root.size() > best_root.size())) {
          best = &drive;
          best_root = root;
        }
      }
    }
    if (best == nullptr) return std::nullopt;
    std::string dos = std::string(1, static_cast<char>('A' + best->number)) + ":\\";
    const std::string rest = path.substr(best_root == "/" ? 0 : best_root.size());
    bool first = true;
    std::size_t pos = 0;
    while (pos <= rest.size()) {
      std::size_t next = rest.find('/', pos);
      if (next == std::string::npos) next = rest.size();
      const std::string part = rest.substr(pos, next - pos);
      pos = next + 1;
      if (part.empty()) continue;
      std::optional<std::string> name = dos_name_of(part);
      if (!name) return std::nullopt;
      if (!first) dos += '\\';
      dos += *name;
      first = false;
    }
    if (dos.size() > DOS_PATH_MAX) return std::nullopt;
    return dos;
  };
  if (std::optional<std::string> dos = spell(normal)) return dos;
  if (std::optional<std::string> real = real_path(normal)) return spell(*real);
  return std::nullopt;
}

}  // namespace zolt
