// Directory search as on DOS: find first and find next with the wildcards
// "*" and "?" and an attribute mask. Every search holds its own state.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

using namespace dos_internal;

// The entries that matched, taken at find first and handed out one by one;
// nothing is shared between searches, so they nest freely.
struct DirSearch::State {
  std::vector<FindEntry> entries;
  std::size_t next = 0;
  // The folder searched, so that a search below one of its entries can go on
  // from there (Dos::find_first_in) without resolving its path again.
  int drive = 0;
  std::string folder_dos;    // canonical, "X:\" or "X:\DIR"
  std::string folder_host;
};

DirSearch::DirSearch() = default;
DirSearch::~DirSearch() = default;
DirSearch::DirSearch(DirSearch&&) noexcept = default;
DirSearch& DirSearch::operator=(DirSearch&&) noexcept = default;

namespace {

// A name split as DOS sees it: the part before the last dot and the
// extension after it. "." and ".." have no extension, and neither has a
// host name that only starts with a dot.
struct NameParts {
  std::string_view base;
  std::string_view ext;
};

NameParts split_name(std::string_view name) {
  if (name == "." || name == "..") return {name, {}};
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// One part against its pattern, as the DOS search does it: "*" matches the
// rest of the part, "?" one character or nothing at the end, and letters
// compare without regard to ASCII case.
bool part_matches(std::string_view pattern, std::string_view name) {
  std::size_t n = 0;
  for (std::size_t p = 0; p < pattern.size();) {
    const std::size_t plen = sjis::char_length(pattern, p);
    if (plen == 1 && pattern[p] == '*') return true;
    if (plen == 1 && pattern[p] == '?') {
      if (n < name.size()) n += sjis::char_length(name, n);
      p += 1;
      continue;
    }
    if (n >= name.size()) return false;
    const std::size_t nlen = sjis::char_length(name, n);
    if (nlen != plen || !same_name(pattern.substr(p, plen), name.substr(n, nlen))) return false;
    p += plen;
    n += nlen;
  }
  return n == name.size();
}

bool name_matches(std::string_view pattern, std::string_view name) {
  const NameParts want = split_name(pattern);
  const NameParts have = split_name(name);
  return part_matches(want.base, have.base) && part_matches(want.ext, have.ext);
}

// Ordinary entries are always found; hidden, system and directory entries
// only when each of their bits is in the mask.
bool mask_admits(std::uint8_t attributes, std::uint8_t mask) {
  constexpr std::uint8_t special = dos_attr::hidden | dos_attr::system | dos_attr::directory;
  return (attributes & special & ~mask) == 0;
}

// Splits a search pattern into the folder part (with the drive) and the
// last component; a 5Ch second byte does not separate.
void split_pattern(const std::string& pattern, std::string& folder, std::string& name) {
  std::size_t start = 0;
  if (pattern.size() >= 2 && pattern[1] == ':') start = 2;
  std::size_t last_separator = std::string::npos;
  for (std::size_t pos = start; pos < pattern.size();) {
    const std::size_t length = sjis::char_length(pattern, pos);
    if (length == 1 && (pattern[pos] == '\\' || pattern[pos] == '/')) last_separator = pos;
    pos += length;
  }
  if (last_separator == std::string::npos) {
    folder = pattern.substr(0, start);
    name = pattern.substr(start);
  } else {
    folder = pattern.substr(0, last_separator + 1);
    name = pattern.substr(last_separator + 1);
  }
}

}  // namespace

int Dos::begin_search(const std::string& pattern, DirSearch& search, std::string& name_pattern) const {
  search.state = std::make_unique<DirSearch::State>();
  if (pattern.size() > DOS_PATH_MAX) return dos_error::path_not_found;

  std::string folder_path;
  split_pattern(pattern, folder_path, name_pattern);
  int error = dos_error::none;
  std::optional<ResolvedPath> folder = resolve(folder_path, &error);
  if (!folder) return error;
  struct stat st {};
  if (folder->is_device || stat(folder->host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return dos_error::path_not_found;
  }
  search.state->drive = folder->drive;
  search.state->folder_dos = folder->dos_path;
  search.state->folder_host = folder->host_path;
  return dos_error::none;
}

int Dos::find_first(const std::string& pattern, std::uint8_t mask, DirSearch& search, FindEntry& found) const {
  found = FindEntry{};
  std::string name_pattern;
  if (const int error = begin_search(pattern, search, name_pattern); error != dos_error::none) return error;
  return search_folder(name_pattern, mask, search, found);
}

int Dos::find_names(const std::string& pattern, std::uint8_t mask, std::vector<std::string>& names) const {
  names.clear();
  DirSearch search;
  std::string name_pattern;
  if (const int error = begin_search(pattern, search, name_pattern); error != dos_error::none) return error;
  if (const int error = collect_entries(name_pattern, mask, search, true); error != dos_error::none) return error;
  names.reserve(search.state->entries.size());
  for (FindEntry& entry : search.state->entries) names.push_back(std::move(entry.name));
  return dos_error::none;
}

int Dos::find_first_in(const DirSearch& parent, const std::string& name_pattern, std::uint8_t mask,
                       DirSearch& search, FindEntry& found) const {
  search.state = std::make_unique<DirSearch::State>();
  found = FindEntry{};
  const DirSearch::State* above = parent.state.get();
  if (above == nullptr || above->next == 0 || above->next > above->entries.size()) return dos_error::path_not_found;
  const std::size_t at = above->next - 1;
  const FindEntry& entry = above->entries[at];
  if ((entry.attributes & dos_attr::directory) == 0 || entry.host_path.empty()) return dos_error::path_not_found;
  // The same limit as for the whole pattern written out.
  std::string folder_dos = with_separator(above->folder_dos) + entry.name;
  if (folder_dos.size() + 1 + name_pattern.size() > DOS_PATH_MAX) return dos_error::path_not_found;
  search.state->drive = above->drive;
  search.state->folder_dos = std::move(folder_dos);
  search.state->folder_host = entry.host_path;
  return search_folder(name_pattern, mask, search, found);
}

int Dos::search_folder(const std::string& name_pattern, std::uint8_t mask, DirSearch& search,
                       FindEntry& found) const {
  if (const int error = collect_entries(name_pattern, mask, search, false); error != dos_error::none) return error;
  return find_next(search, found);
}

int Dos::collect_entries(const std::string& name_pattern, std::uint8_t mask, DirSearch& search,
                         bool names_only) const {
  DirSearch::State& state = *search.state;
  // Only the volume label was asked for, and the host has none.
  if (mask == dos_attr::volume || name_pattern.empty()) return dos_error::file_not_found;

  const bool at_root = state.folder_dos.size() <= 3;
  if (!at_root) {
    for (const char* dots : {".", ".."}) {
      if (name_matches(name_pattern, dots) && mask_admits(dos_attr::directory, mask)) {
        state.entries.push_back(FindEntry{dots, dos_attr::directory, 0, {}});
      }
    }
  }
  const DriveEntry* drive = drives_.find(state.drive);
  // The drive's real folder, looked up only when a link needs it.
  std::optional<std::string> root;
  // A folder that cannot be listed is not an empty one: the search is
  // refused, so that no caller takes "cannot look" for "not there".
  bool listed = false;
  std::vector<HostName> names = list_folder(state.folder_host, &listed);
  if (!listed) return dos_error::access_denied;
  // Names are looked at inside the open folder, not by their whole path.
  const int folder_fd = ::open(state.folder_host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  bool at_calls = folder_fd >= 0;
  // A names-only search need not read user.DOSATTRIB when hidden and system
  // entries are both admitted: no bit it holds could turn an entry away.
  const bool stored_bits_matter = (mask & (dos_attr::hidden | dos_attr::system)) != (dos_attr::hidden | dos_attr::system);
  FolderBits bits;
  if (names_only && stored_bits_matter) bits = folder_bits(folder_fd, state.folder_host);
  for (HostName& name : names) {
    if (!name_matches(name_pattern, name.dos)) continue;
    if (names_only && (name.type == DT_REG || name.type == DT_DIR)) {
      // The listing says file or folder, which is all of the entry that
      // counts here but its stored bits (read-only and archive never turn
      // an entry away). Where those cannot be read this way (FAT, an entry
      // of another file system), the entry goes the whole way below.
      const std::uint8_t attributes = name.type == DT_DIR ? dos_attr::directory : 0;
      if (!mask_admits(attributes, mask)) continue;
      std::optional<std::uint8_t> stored = std::uint8_t{0};
      if (stored_bits_matter) stored = stored_bits_in_folder(bits, name.host);
      if (stored) {
        if (mask_admits(attributes | *stored, mask)) state.entries.push_back(FindEntry{std::move(name.dos), 0, 0, {}});
        continue;
      }
    }
    std::string host = host_join(state.folder_host, name.host);
    struct stat link {};
    if ((folder_fd >= 0 ? ::fstatat(folder_fd, name.host.c_str(), &link, AT_SYMLINK_NOFOLLOW)
                        : ::lstat(host.c_str(), &link)) != 0) {
      continue;
    }
    if (S_ISLNK(link.st_mode)) {
      // Links that lead outside the drive, or nowhere, are not shown.
      std::optional<std::string> target = real_path(host);
      if (!root) root = drive != nullptr ? real_root(*drive) : state.folder_host;
      if (!target || !host_within(*root, *target)) continue;
    }
    std::uint32_t size = 0;
    // A plain entry's lstat is its stat: only a link is looked at again.
    std::optional<std::uint8_t> attributes =
        S_ISLNK(link.st_mode) ? attributes_of_host(host, &size)
                              : attributes_in_folder(folder_fd, name.host, host, link, &size, at_calls);
    if (!attributes || !mask_admits(*attributes, mask)) continue;
    if (names_only) {
      state.entries.push_back(FindEntry{std::move(name.dos), 0, 0, {}});
    } else {
      state.entries.push_back(FindEntry{std::move(name.dos), *attributes, size, std::move(host)});
    }
  }
  if (folder_fd >= 0) ::close(folder_fd);
  if (state.entries.empty()) return dos_error::file_not_found;
  return dos_error::none;
}

int Dos::find_next(DirSearch& search, FindEntry& found) const {
  if (!search.state || search.state->next >= search.state->entries.size()) return dos_error::no_more_files;
  found = search.state->entries[search.state->next++];
  return dos_error::none;
}

}  // namespace zolt
