// Descriptors for DOS files: a file opened for reading by its DOS path, and
// a file created, emptied or appended to by the rules of DOS's create, for
// the commands that stream whole files (COPY, FIND, SORT).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/dos.h"
#include "platform/dos_internal.h"

namespace zolt {

using namespace dos_internal;

namespace {

// Only plain files: a pipe or a device node could keep the reader waiting
// for ever, and a folder holds no bytes.
// (O_NONBLOCK stays: it changes nothing for a plain file.)
int open_plain_file(const std::string& host_path, int& fd, struct stat* info) {
  const int opened = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return error_of_errno(errno, dos_error::file_not_found);
  struct stat st {};
  if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(opened);
    return dos_error::access_denied;
  }
  if (info != nullptr) *info = st;
  fd = opened;
  return dos_error::none;
}

}  // namespace

int Dos::open_read(const std::string& path, int& fd) const {
  fd = -1;
  int error = dos_error::none;
  std::optional<ResolvedPath> resolved = resolve(path, &error);
  if (!resolved) return error;
  if (resolved->is_device) return resolved->host_path.empty() ? dos_error::access_denied : dos_error::none;
  return open_plain_file(resolved->host_path, fd, nullptr);
}

int Dos::open_read(const FindEntry& found, int& fd, struct stat* info) const {
  fd = -1;
  if (found.host_path.empty()) return dos_error::access_denied;
  return open_plain_file(found.host_path, fd, info);
}

int Dos::open_write(const ResolvedPath& target, bool append, int& fd) {
  fd = -1;
  if (target.is_device) return target.host_path.empty() ? dos_error::access_denied : dos_error::none;
  if (drives_.sense(target.drive) & SENSE_WRITE_PROTECTED) return dos_error::write_protected;
  struct stat st {};
  if (::lstat(target.host_path.c_str(), &st) == 0 || errno != ENOENT) {
    // An entry that is there (a link inside the drive counts as what it
    // leads to): only an ordinary plain file is written over.
    if (::stat(target.host_path.c_str(), &st) != 0) return error_of_errno(errno, dos_error::access_denied);
    if (!S_ISREG(st.st_mode)) return dos_error::access_denied;
    const std::optional<std::uint8_t> attributes = attributes_of_host(target.host_path);
    if (!attributes) return dos_error::access_denied;
    if (*attributes & (dos_attr::read_only | dos_attr::hidden | dos_attr::system)) return dos_error::access_denied;
  } else {
    const std::vector<std::string> parts = split_dos(target.dos_path.substr(target.dos_path.size() < 3 ? 0 : 3));
    if (parts.empty() || !makeable_name(parts.back())) return dos_error::path_not_found;
  }
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (append ? O_APPEND : O_TRUNC);
  const int opened = ::open(target.host_path.c_str(), flags, 0666);
  if (opened < 0) {
    if (errno == ENOENT) return dos_error::path_not_found;
    return error_of_errno(errno, dos_error::access_denied);
  }
  fd = opened;
  return dos_error::none;
}

}  // namespace zolt
