// Helpers shared by the files that implement Dos (dos_*.cpp); not part of
// the host layer's interface.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/drives.h"

namespace zolt::dos_internal {

// One entry of a host folder as DOS sees it.
struct HostName {
  std::string host;   // the host's name (UTF-8)
  std::string dos;    // its Shift-JIS form
  // The entry's type as the folder listing gave it (DT_REG, DT_DIR, DT_LNK,
  // ...; DT_UNKNOWN where the file system does not say), so that a search
  // can tell a file from a folder without a stat.
  unsigned char type = 0;
};

// The Shift-JIS form of a host name when DOS can see it: valid UTF-8 with a
// Shift-JIS form that holds no "\", "/" or ":" of its own (a host name such
// as "a¥b" would otherwise read as a path). "." and ".." are never names.
std::optional<std::string> dos_name_of(std::string_view host_name);

// False for a name that no file may be given: one with the wildcards "*"
// or "?" or a control character.
bool makeable_name(const std::string& name);

// The names of a host folder that DOS can see, sorted by their Shift-JIS
// form. Empty when the folder cannot be read; listed (when given) then says
// false, so that a caller can tell "cannot look" from "nothing there".
std::vector<HostName> list_folder(const std::string& host_folder, bool* listed = nullptr);

// Shift-JIS to UTF-8 that fails instead of putting in replacement
// characters (a name with bytes that are not CP932 cannot be made).
std::optional<std::string> strict_utf8(std::string_view sjis);

// Equal without regard to the case of ASCII letters; double-byte characters
// compare exactly.
bool same_name(std::string_view a, std::string_view b);

// The components of a DOS path between "\" and "/" (a 5Ch second byte does
// not separate); empty components are dropped.
std::vector<std::string> split_dos(std::string_view path);

// folder + "/" + name, for a folder that may be "/".
std::string host_join(const std::string& folder, const std::string& name);

// True when path is root or lies below it (both absolute, normalised).
bool host_within(const std::string& root, const std::string& path);

// An absolute host path without ".", ".." and doubled or trailing slashes,
// worked out on the text alone.
std::string normalise_host(const std::string& absolute);

// realpath, or nullopt.
std::optional<std::string> real_path(const std::string& path);

// The drive's folder with its symbolic links resolved (its own text when it
// does not exist).
std::string real_root(const DriveEntry& drive);

// A DOS error for a failed host call (errno); fallback for the rest.
int error_of_errno(int error, int fallback);

// The hidden/system/archive bits (and read-only/directory as the entry
// itself shows them) of the host file at host_path; nullopt when it does not
// exist. Follows symbolic links.
std::optional<std::uint8_t> attributes_of_host(const std::string& host_path, std::uint32_t* size = nullptr);
// The same for an entry whose stat (following links) is known.
std::uint8_t attributes_with_stat(const std::string& host_path, const struct stat& st, std::uint32_t* size = nullptr);
// The same for the entry name of an open folder, whose lstat is known (a
// link is looked at by its path). at_calls: the kernel takes the calls
// relative to the folder; set to false when it does not, for the next.
std::uint8_t attributes_in_folder(int folder_fd, const std::string& name, const std::string& host_path,
                                  const struct stat& st, std::uint32_t* size, bool& at_calls);
// How the entries of an open folder keep their hidden, system and archive
// bits, looked at once for a search that wants no more of each entry than
// those bits (Dos::find_names).
struct FolderBits {
  int fd = -1;             // the open folder (-1: looked at by path)
  std::string host;        // its host path
  bool fat = false;        // a FAT file system: its own attribute bytes
  bool xattrs = true;      // its file system keeps user extended attributes
  dev_t device = 0;        // without them: the device whose entries hold none
  bool at_calls = true;    // the kernel takes getxattrat (see attributes_in_folder)
};
FolderBits folder_bits(int folder_fd, const std::string& folder_host);
// The hidden/system/archive bits of the entry name of that folder, one the
// listing showed as a plain file or a folder: from user.DOSATTRIB, or 0
// where the folder's file system keeps no extended attributes and the
// entry lies on it. nullopt when only attributes_in_folder can tell (FAT,
// an entry of another file system, a read that failed).
std::optional<std::uint8_t> stored_bits_in_folder(FolderBits& folder, const std::string& name);

// The folder of a host path ("." for a bare name, "/" for one in the root).
std::string parent_of(const std::string& host_path);

// Flushes a folder's entries (fsync of the folder); failures are ignored.
void sync_folder(const std::string& host_folder);

// The host file that a replacement of target goes to: a link inside the
// drive is kept, and the file it leads to is replaced. existed and old: the
// file there now (stat).
std::string replaced_host_file(const ResolvedPath& target, bool* existed, struct stat* old);

// The start of the names of a file's staged replacements: ".NAME.new-"
// (followed by "PID-N").
std::string replacement_prefix(const std::string& name);

}  // namespace zolt::dos_internal
