// DOS files on the host: text lines, whole files, atomic replacement,
// records, deletion, renaming and folders.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/write_all.h"

namespace zolt {

using namespace dos_internal;

namespace {

constexpr char kEndOfFile = '\x1A';

// Closes a descriptor on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  bool ok() const { return fd_ >= 0; }
  // Closes now and reports whether the close (the last chance for a write
  // error to show) went well.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

// Opens a DOS path for reading. Sets fd to an open descriptor, or to -1 for
// the null device (which reads as empty); CON cannot be read as a file. Only
// plain files are read: a folder is refused, and a pipe or device node could
// block the program for ever.
int open_for_reading(const Dos& dos, const std::string& path, int& fd) {
  fd = -1;
  int error = dos_error::none;
  std::optional<ResolvedPath> resolved = dos.resolve(path, &error);
  if (!resolved) return error;
  if (resolved->is_device) return resolved->host_path.empty() ? dos_error::access_denied : dos_error::none;
  struct stat st {};
  if (stat(resolved->host_path.c_str(), &st) != 0) return error_of_errno(errno, dos_error::read_fault);
  if (!S_ISREG(st.st_mode)) return dos_error::access_denied;
  fd = ::open(resolved->host_path.c_str(), O_RDONLY | O_CLOEXEC);
  return fd < 0 ? error_of_errno(errno, dos_error::read_fault) : dos_error::none;
}

// write_all, its failure as a DOS error.
int write_bytes(int fd, const std::string& data, off_t offset = -1) {
  const int error = write_all(fd, data, offset);
  return error == 0 ? dos_error::none : error_of_errno(error, dos_error::write_fault);
}

// Opening a file to write: a missing folder on the way is "path not found".
int open_error(int error) {
  if (error == ENOENT) return dos_error::path_not_found;
  return error_of_errno(error, dos_error::access_denied);
}

std::string joined_lines(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

// A name about to be made: "*", "?" and control characters make none.
bool new_name_allowed(const ResolvedPath& target) {
  const std::vector<std::string> parts = split_dos(target.dos_path.substr(std::min<std::size_t>(3, target.dos_path.size())));
  return parts.empty() || makeable_name(parts.back());
}

}  // namespace

void ignore_file_size_signal() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int Dos::writable_target(const std::string& path, ResolvedPath& target, bool must_exist) const {
  int error = dos_error::none;
  std::optional<ResolvedPath> resolved = resolve(path, &error);
  if (!resolved) return error;
  target = *resolved;
  if (target.is_device) return target.host_path.empty() ? dos_error::access_denied : dos_error::none;
  if (drives_.sense(target.drive) & SENSE_WRITE_PROTECTED) return dos_error::write_protected;
  struct stat st {};
  if (stat(target.host_path.c_str(), &st) != 0) {
    if (errno == ENOENT && !must_exist) return new_name_allowed(target) ? dos_error::none : dos_error::path_not_found;
    return error_of_errno(errno, dos_error::access_denied);
  }
  if (S_ISDIR(st.st_mode)) return dos_error::access_denied;
  // The read-only attribute holds even for a process that could write.
  if ((st.st_mode & S_IWUSR) == 0) return dos_error::access_denied;
  return dos_error::none;
}

int Dos::read_file(const std::string& path, std::string& bytes) const {
  bytes.clear();
  int opened = -1;
  if (const int error = open_for_reading(*this, path, opened); error != dos_error::none) return error;
  if (opened < 0) return dos_error::none;   // NUL: nothing to read
  Fd fd(opened);
  // A plain file straight into the result, as large as it says it is; what
  // is left (a file that grew, a device) through a small buffer.
  struct stat st {};
  if (fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = ::read(fd.get(), bytes.data() + got, bytes.size() - got);
      if (n < 0) {
        if (errno == EINTR) continue;
        bytes.clear();
        return dos_error::read_fault;
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
  }
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      bytes.clear();
      return dos_error::read_fault;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return dos_error::none;
}

int Dos::read_lines(const std::string& path, std::vector<std::string>& lines) const {
  lines.clear();
  std::string bytes;
  if (const int error = read_file(path, bytes); error != dos_error::none) return error;
  lines = text_lines(bytes);
  return dos_error::none;
}

namespace dos_internal {

std::string parent_of(const std::string& host_path) {
  const std::size_t slash = host_path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return host_path.substr(0, slash);
}

void sync_folder(const std::string& host_folder) {
  const int fd = ::open(host_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace dos_internal

std::vector<std::string> text_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  const std::size_t end = std::min(bytes.find(kEndOfFile), bytes.size());
  std::size_t pos = 0;
  while (pos < end) {
    std::size_t next = bytes.find('\n', pos);
    if (next == std::string::npos || next > end) next = end;
    std::size_t stop = next;
    // CR before LF, or a CR that ends the text, belongs to the line end.
    if (stop > pos && bytes[stop - 1] == '\r') stop -= 1;
    lines.push_back(bytes.substr(pos, stop - pos));
    pos = next + 1;
  }
  return lines;
}

int Dos::write_file(const std::string& path, const std::string& bytes) {
  ResolvedPath target;
  if (const int error = writable_target(path, target, false); error != dos_error::none) return error;
  if (target.is_device) return dos_error::none;  // NUL takes everything
  Fd fd(::open(target.host_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (!fd.ok()) return open_error(errno);
  if (const int error = write_bytes(fd.get(), bytes); error != dos_error::none) return error;
  return fd.close() ? dos_error::none : dos_error::write_fault;
}

int Dos::write_lines(const std::string& path, const std::vector<std::string>& lines) {
  return write_file(path, joined_lines(lines));
}

int Dos::append_lines(const std::string& path, const std::vector<std::string>& lines) {
  ResolvedPath target;
  if (const int error = writable_target(path, target, false); error != dos_error::none) return error;
  if (target.is_device) return dos_error::none;
  Fd fd(::open(target.host_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (!fd.ok()) return open_error(errno);
  if (const int error = write_bytes(fd.get(), joined_lines(lines)); error != dos_error::none) return error;
  return fd.close() ? dos_error::none : dos_error::write_fault;
}

int Dos::replace_file(const std::string& path, const std::string& bytes) {
  StagedFile staged;
  if (const int error = stage_replacement(path, bytes, staged); error != dos_error::none) return error;
  return commit_replacement(staged);
}

namespace dos_internal {

std::string replaced_host_file(const ResolvedPath& target, bool* existed, struct stat* old) {
  std::string host = target.host_path;
  *existed = stat(host.c_str(), old) == 0;
  if (*existed) {
    if (std::optional<std::string> real = real_path(host)) host = *real;
  }
  return host;
}

std::string replacement_prefix(const std::string& name) { return "." + name + ".new-"; }

}  // namespace dos_internal

int Dos::stage_replacement(const std::string& path, const std::string& bytes, StagedFile& staged) {
  staged = StagedFile{};
  ResolvedPath target;
  if (const int error = writable_target(path, target, false); error != dos_error::none) return error;
  if (target.is_device) return dos_error::none;   // NUL takes everything; nothing to commit

  struct stat old {};
  bool existed = false;
  const std::string host = replaced_host_file(target, &existed, &old);
  const std::string folder = parent_of(host);
  const std::string name = host.substr(host.rfind('/') + 1);

  // The new text goes into a file of its own beside the old one.
  std::string temp;
  int fd_number = -1;
  for (int attempt = 0; attempt < 100 && fd_number < 0; ++attempt) {
    temp = host_join(folder, replacement_prefix(name) + std::to_string(getpid()) + "-" + std::to_string(attempt));
    fd_number = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_number < 0 && errno != EEXIST) return open_error(errno);
  }
  if (fd_number < 0) return dos_error::access_denied;
  Fd fd(fd_number);
  const auto give_up = [&](int error) {
    ::unlink(temp.c_str());
    return error;
  };
  if (const int error = write_bytes(fd.get(), bytes); error != dos_error::none) return give_up(error);
  if (::fsync(fd.get()) != 0) return give_up(error_of_errno(errno, dos_error::write_fault));
  if (existed) {
    // The new file keeps the old one's permissions and DOS attributes.
    if (::fchmod(fd.get(), old.st_mode & 07777) != 0) return give_up(dos_error::write_fault);
    char value[64];
    const ssize_t length = ::getxattr(host.c_str(), "user.DOSATTRIB", value, sizeof value);
    if (length > 0) ::fsetxattr(fd.get(), "user.DOSATTRIB", value, static_cast<std::size_t>(length), 0);
  }
  if (!fd.close()) return give_up(error_of_errno(errno, dos_error::write_fault));
  staged.temp_host = temp;
  staged.target_host = host;
  staged.folder_host = folder;
  staged.old_existed = existed;
  staged.old_device = existed ? static_cast<std::uint64_t>(old.st_dev) : 0;
  staged.old_inode = existed ? static_cast<std::uint64_t>(old.st_ino) : 0;
  return dos_error::none;
}

int Dos::commit_replacement(StagedFile& staged, bool sync) {
  if (staged.temp_host.empty()) return dos_error::none;   // the null device
  const int result = ::rename(staged.temp_host.c_str(), staged.target_host.c_str()) == 0
                         ? dos_error::none
                         : error_of_errno(errno, dos_error::write_fault);
  if (result != dos_error::none) ::unlink(staged.temp_host.c_str());
  else if (sync) sync_folder(staged.folder_host);
  staged.temp_host.clear();
  return result;
}

void Dos::sync_replacement_folder(const StagedFile& staged) {
  if (!staged.folder_host.empty()) sync_folder(staged.folder_host);
}

void Dos::discard_replacement(StagedFile& staged) {
  if (!staged.temp_host.empty()) ::unlink(staged.temp_host.c_str());
  staged.temp_host.clear();
}

int Dos::remove_stale_replacements(const std::vector<std::string>& paths) {
  // The prefix of each file's replacements, by the folder they are made in;
  // each folder is listed once.
  struct Folder {
    std::string host;
    std::vector<std::string> names;
    bool journal = false;
  };
  std::vector<Folder> listed;
  for (const std::string& path : paths) {
    std::optional<ResolvedPath> target = resolve(path);
    if (!target || target->is_device) continue;
    struct stat old {};
    bool existed = false;
    const std::string host = replaced_host_file(*target, &existed, &old);
    const std::string folder = parent_of(host);
    const std::string name = host.substr(host.rfind('/') + 1);
    auto at = std::find_if(listed.begin(), listed.end(), [&](const Folder& f) { return f.host == folder; });
    if (at == listed.end()) at = listed.insert(listed.end(), Folder{folder, {}, false});
    at->names.push_back(name);
    struct stat journal {};
    at->journal = at->journal || lstat(host_join(folder, "." + name + ".commit").c_str(), &journal) == 0;
  }
  std::vector<std::pair<std::string, std::vector<std::string>>> folders;
  for (const Folder& f : listed) {
    std::vector<std::string> prefixes;
    for (const std::string& name : f.names) {
      // A journal of commit_replacements not yet finished still needs the
      // staged files it names (finish_replacements runs first): they stay.
      if (!f.journal) prefixes.push_back(replacement_prefix(name));
      prefixes.push_back("." + name + ".commit-");   // a journal cut short while it was written
    }
    folders.emplace_back(f.host, std::move(prefixes));
  }
  // ".NAME.new-PID-N" (and ".NAME.commit-PID-N"): only a file of a program
  // that is gone (or of an earlier program that had this very number) is a
  // leftover.
  const auto leftover = [](const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    const std::size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789-") != std::string::npos) return false;
    const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
    if (pid <= 0) return false;
    const bool running = pid != getpid() && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
    return !running;
  };
  int removed = 0;
  for (const auto& [folder, prefixes] : folders) {
    for (const HostName& entry : list_folder(folder)) {
      const std::string& name = entry.host;
      if (std::none_of(prefixes.begin(), prefixes.end(), [&](const std::string& p) { return leftover(name, p); })) continue;
      struct stat st {};
      const std::string file = host_join(folder, name);
      if (lstat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(file.c_str()) == 0) ++removed;
    }
  }
  return removed;
}

int Dos::read_record(const std::string& path, std::uint32_t offset, std::size_t size, std::string& out) const {
  out.clear();
  int opened = -1;
  if (const int error = open_for_reading(*this, path, opened); error != dos_error::none) return error;
  if (opened < 0) return dos_error::none;   // NUL: nothing to read
  Fd fd(opened);
  out.resize(size);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd.get(), out.data() + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      out.clear();
      return dos_error::read_fault;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return dos_error::none;
}

int Dos::write_record(const std::string& path, std::uint32_t offset, const std::string& data) {
  ResolvedPath target;
  if (const int error = writable_target(path, target, false); error != dos_error::none) return error;
  if (target.is_device) return dos_error::none;
  Fd fd(::open(target.host_path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  if (!fd.ok()) return open_error(errno);
  if (const int error = write_bytes(fd.get(), data, static_cast<off_t>(offset)); error != dos_error::none) {
    return error;
  }
  return fd.close() ? dos_error::none : dos_error::write_fault;
}

int Dos::delete_file(const std::string& path) {
  ResolvedPath target;
  if (const int error = writable_target(path, target, true); error != dos_error::none) return error;
  if (target.is_device) return dos_error::access_denied;
  if (::unlink(target.host_path.c_str()) != 0) return error_of_errno(errno, dos_error::access_denied);
  return dos_error::none;
}

int Dos::rename_file(const std::string& from, const std::string& to) {
  int error = dos_error::none;
  std::optional<ResolvedPath> source = resolve(from, &error);
  if (!source) return error;
  std::optional<ResolvedPath> target = resolve(to, &error);
  if (!target) return error;
  if (source->is_device || target->is_device) return dos_error::access_denied;
  // DOS renames within one drive only.
  if (source->drive != target->drive) return dos_error::access_denied;
  if (drives_.sense(source->drive) & SENSE_WRITE_PROTECTED) return dos_error::write_protected;
  struct stat st {};
  if (lstat(source->host_path.c_str(), &st) != 0) return error_of_errno(errno, dos_error::file_not_found);

  std::string destination = target->host_path;
  if (destination == source->host_path) {
    // The same entry under another spelling ("abc" to "ABC"): the new name
    // as written.
    const std::vector<std::string> parts = split_dos(to);
    if (parts.empty()) return dos_error::access_denied;
    std::optional<std::string> utf8 = strict_utf8(parts.back());
    if (!utf8) return dos_error::path_not_found;
    destination = host_join(parent_of(destination), *utf8);
    if (destination == source->host_path) return dos_error::none;
    if (::rename(source->host_path.c_str(), destination.c_str()) != 0) {
      return error_of_errno(errno, dos_error::access_denied);
    }
    return dos_error::none;
  }
  if (!new_name_allowed(*target)) return dos_error::path_not_found;
  // An existing name is never overwritten.
  if (::renameat2(AT_FDCWD, source->host_path.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) {
    return dos_error::none;
  }
  if (errno != EINVAL && errno != ENOSYS) return error_of_errno(errno, dos_error::access_denied);
  // A file system without RENAME_NOREPLACE.
  if (lstat(destination.c_str(), &st) == 0) return dos_error::access_denied;
  if (::rename(source->host_path.c_str(), destination.c_str()) != 0) {
    return error_of_errno(errno, dos_error::access_denied);
  }
  return dos_error::none;
}

int Dos::make_directory(const std::string& path) {
  int error = dos_error::none;
  std::optional<ResolvedPath> target = resolve(path, &error);
  if (!target) return error;
  if (target->is_device) return dos_error::access_denied;
  if (drives_.sense(target->drive) & SENSE_WRITE_PROTECTED) return dos_error::write_protected;
  if (!new_name_allowed(*target)) return dos_error::path_not_found;
  if (::mkdir(target->host_path.c_str(), 0777) != 0) return open_error(errno);
  return dos_error::none;
}

int Dos::remove_directory(const std::string& path) {
  int error = dos_error::none;
  std::optional<ResolvedPath> target = resolve(path, &error);
  if (!target) return error;
  if (target->is_device) return dos_error::path_not_found;
  struct stat st {};
  if (lstat(target->host_path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos_error::path_not_found;
  if (target->dos_path.size() <= 3) return dos_error::access_denied;  // a drive's root
  // The current directory of a drive, or a folder above one, stays.
  for (const DriveEntry& drive : drives_.entries()) {
    const std::string current = std::string(1, static_cast<char>('A' + drive.number)) + ":\\" +
                                current_dirs_[drive.number];
    if (std::optional<ResolvedPath> here = resolve(current)) {
      if (host_within(target->host_path, here->host_path)) return dos_error::access_denied;
    }
  }
  if (drives_.sense(target->drive) & SENSE_WRITE_PROTECTED) return dos_error::write_protected;
  if (::rmdir(target->host_path.c_str()) != 0) return error_of_errno(errno, dos_error::access_denied);
  return dos_error::none;
}

}  // namespace zolt
