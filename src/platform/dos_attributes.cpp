// DOS attributes on the host. Read-only is the owner's write permission and
// directory the entry's type; hidden, system and archive live in the
// extended attribute user.DOSATTRIB as "0x.." text (as Samba and Wine write
// it) or, on a FAT file system, in its own attribute byte.
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace zolt {

using namespace dos_internal;

namespace {

constexpr char kXattr[] = "user.DOSATTRIB";
constexpr std::uint8_t kStoredBits = dos_attr::hidden | dos_attr::system | dos_attr::archive;

bool unsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// "0x20", with or without a closing NUL; anything else (such as Samba's
// newer binary form) counts as no attributes.
std::uint8_t parse_dosattrib(const char* value, std::size_t length) {
  std::string text(value, length);
  while (!text.empty() && text.back() == '\0') text.pop_back();
  if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return 0;
  char* end = nullptr;
  const unsigned long bits = std::strtoul(text.c_str() + 2, &end, 16);
  if (end == nullptr || *end != '\0') return 0;
  return static_cast<std::uint8_t>(bits & kStoredBits);
}

// Read-only and directory as the entry itself shows them, and its size
// (clamped; 0 for a folder) when size is given.
std::uint8_t entry_attributes(const struct stat& st, std::uint32_t* size) {
  std::uint8_t attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= dos_attr::directory;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= dos_attr::read_only;
  if (size != nullptr) {
    const auto limit = std::numeric_limits<std::uint32_t>::max();
    *size = S_ISDIR(st.st_mode) ? 0
            : static_cast<unsigned long long>(st.st_size) > limit
                ? limit
                : static_cast<std::uint32_t>(st.st_size);
  }
  return attributes;
}

bool on_fat(const std::string& host_path) {
  struct statfs fs {};
  return statfs(host_path.c_str(), &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
}

// The attribute byte of a file on a FAT file system, or nullopt.
std::optional<std::uint32_t> fat_attributes(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::uint32_t bits = 0;
  const bool ok = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits) == 0;
  ::close(fd);
  if (!ok) return std::nullopt;
  return bits;
}

}  // namespace

namespace dos_internal {

std::optional<std::uint8_t> attributes_of_host(const std::string& host_path, std::uint32_t* size) {
  struct stat st {};
  if (stat(host_path.c_str(), &st) != 0) return std::nullopt;
  return attributes_with_stat(host_path, st, size);
}

namespace {

// getxattrat(2) (Linux 6.13): the extended attribute of a name inside an
// open folder, without walking the whole path again. Its number is the
// same on every architecture (the numbers of new calls are shared).
constexpr long kGetxattrat = 464;

struct XattrArgs {
  std::uint64_t value;
  std::uint32_t size;
  std::uint32_t flags;
};

}  // namespace

std::uint8_t attributes_in_folder(int folder_fd, const std::string& name, const std::string& host_path,
                                  const struct stat& st, std::uint32_t* size, bool& at_calls) {
  if (!at_calls || S_ISLNK(st.st_mode)) return attributes_with_stat(host_path, st, size);
  char value[64];
  XattrArgs args{reinterpret_cast<std::uintptr_t>(value), sizeof value, 0};
  const long length = ::syscall(kGetxattrat, folder_fd, name.c_str(), AT_SYMLINK_NOFOLLOW, kXattr, &args, sizeof args);
  if (length < 0 && (errno == ENOSYS || errno == EINVAL || errno == EPERM)) {
    at_calls = false;   // an older kernel (or a filter): by path from now on
    return attributes_with_stat(host_path, st, size);
  }
  if (length < 0 && unsupported(errno)) return attributes_with_stat(host_path, st, size);   // FAT, say
  std::uint8_t attributes = entry_attributes(st, size);
  if (length > 0) attributes |= parse_dosattrib(value, static_cast<std::size_t>(length));
  return attributes;
}

FolderBits folder_bits(int folder_fd, const std::string& folder_host) {
  FolderBits folder;
  folder.fd = folder_fd;
  folder.host = folder_host;
  if (folder_fd < 0) {
    folder.at_calls = false;   // by path, entry by entry
    return folder;
  }
  struct statfs fs {};
  struct stat st {};
  folder.fat = ::fstatfs(folder_fd, &fs) == 0 && fs.f_type == MSDOS_SUPER_MAGIC;
  char value[64];
  if (!folder.fat && ::fstat(folder_fd, &st) == 0 && ::fgetxattr(folder_fd, kXattr, value, sizeof value) < 0 &&
      unsupported(errno)) {
    folder.xattrs = false;
    folder.device = st.st_dev;
  }
  return folder;
}

std::optional<std::uint8_t> stored_bits_in_folder(FolderBits& folder, const std::string& name) {
  if (folder.fat) return std::nullopt;
  if (!folder.xattrs) {
    // Nothing on this file system keeps them; an entry from another (a
    // mount point, a file bound onto this one) goes the whole way.
    struct stat st {};
    if (::fstatat(folder.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == folder.device) return 0;
    return std::nullopt;
  }
  char value[64];
  long length = -1;
  if (folder.at_calls) {
    XattrArgs args{reinterpret_cast<std::uintptr_t>(value), sizeof value, 0};
    length = ::syscall(kGetxattrat, folder.fd, name.c_str(), AT_SYMLINK_NOFOLLOW, kXattr, &args, sizeof args);
    if (length < 0 && (errno == ENOSYS || errno == EINVAL || errno == EPERM)) folder.at_calls = false;
  }
  if (!folder.at_calls) length = ::lgetxattr(host_join(folder.host, name).c_str(), kXattr, value, sizeof value);
  if (length < 0) return errno == ENODATA ? std::optional<std::uint8_t>(0) : std::nullopt;
  return parse_dosattrib(value, static_cast<std::size_t>(length));
}

std::uint8_t attributes_with_stat(const std::string& host_path, const struct stat& st, std::uint32_t* size) {
  std::uint8_t attributes = entry_attributes(st, size);
  char value[64];
  const ssize_t length = ::getxattr(host_path.c_str(), kXattr, value, sizeof value);
  if (length > 0) {
    attributes |= parse_dosattrib(value, static_cast<std::size_t>(length));
  } else if (length < 0 && unsupported(errno) && on_fat(host_path)) {
    if (std::optional<std::uint32_t> bits = fat_attributes(host_path)) {
      attributes |= static_cast<std::uint8_t>(*bits & kStoredBits);
    }
  }
  return attributes;
}

}  // namespace dos_internal

int Dos::get_attributes(const std::string& path, std::uint8_t& attributes) const {
  attributes = 0;
  int error = dos_error::none;
  std::optional<ResolvedPath> resolved = resolve(path, &error);
  if (!resolved) return error;
  if (resolved->is_device) return dos_error::none;
  std::optional<std::uint8_t> found = attributes_of_host(resolved->host_path);
  if (!found) return error_of_errno(errno, dos_error::file_not_found);
  attributes = *found;
  return dos_error::none;
}

int Dos::set_attributes(const std::string& path, std::uint8_t attributes) {
  int error = dos_error::none;
  std::optional<ResolvedPath> resolved = resolve(path, &error);
  if (!resolved) return error;
  if (resolved->is_device) return dos_error::access_denied;
  const std::string& host = resolved->host_path;
  struct stat st {};
  if (stat(host.c_str(), &st) != 0) return error_of_errno(errno, dos_error::file_not_found);
  // There is no volume label on the host, and the directory bit only
  // describes what the entry is.
  if (attributes & dos_attr::volume) return dos_error::access_denied;
  if ((attributes & dos_attr::directory) && !S_ISDIR(st.st_mode)) return dos_error::access_denied;
  if (drives_.sense(resolved->drive) & SENSE_WRITE_PROTECTED) return dos_error::write_protected;

  const bool read_only = (attributes & dos_attr::read_only) != 0;
  const mode_t mode = st.st_mode & 07777;
  const mode_t wanted = read_only ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  const std::uint8_t stored = attributes & kStoredBits;

  if (on_fat(host)) {
    const int fd = ::open(host.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return error_of_errno(errno, dos_error::access_denied);
    std::uint32_t bits = 0;
    bool ok = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits) == 0;
    if (ok) {
      bits = (bits & ~static_cast<std::uint32_t>(kStoredBits | dos_attr::read_only)) | stored |
             (read_only ? dos_attr::read_only : 0);
      ok = ::ioctl(fd, FAT_IOCTL_SET_ATTRIBUTES, &bits) == 0;
    }
    const int saved = errno;
    ::close(fd);
    return ok ? dos_error::none : error_of_errno(saved, dos_error::access_denied);
  }

  // Writing an extended attribute needs write permission: a read-only file
  // is opened up for the moment and closed again by the final mode.
  const bool opened_up = (mode & S_IWUSR) == 0;
  if (opened_up && ::chmod(host.c_str(), mode | S_IWUSR) != 0) return error_of_errno(errno, dos_error::access_denied);
  int result = dos_error::none;
  if (stored != 0) {
    char text[16];
    const int length = std::snprintf(text, sizeof text, "0x%x",
                                     static_cast<unsigned>(stored | (attributes & dos_attr::read_only) |
                                                           (S_ISDIR(st.st_mode) ? dos_attr::directory : 0)));
    if (::setxattr(host.c_str(), kXattr, text, static_cast<std::size_t>(length), 0) != 0) {
      result = unsupported(errno) ? dos_error::access_denied : error_of_errno(errno, dos_error::access_denied);
    }
  } else if (::removexattr(host.c_str(), kXattr) != 0 && errno != ENODATA && !unsupported(errno)) {
    result = error_of_errno(errno, dos_error::access_denied);
  }
  const mode_t final_mode = result == dos_error::none ? wanted : mode;
  if (::chmod(host.c_str(), final_mode) != 0 && result == dos_error::none) {
    result = error_of_errno(errno, dos_error::access_denied);
  }
  return result;
}

}  // namespace zolt
