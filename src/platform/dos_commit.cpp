// Several staged replacements put in place as one change, through a
// journal, and finishing what a killed commit left undone (see
// Dos::commit_replacements in dos.h).
//
// The journal ".NAME.commit" (NAME: the first file's name) lies beside the
// first file. It is written as ".NAME.commit-PID-0", flushed and renamed into
// place once every staged file it names is on disk: its arrival is the
// moment the change is made. Its bytes are fields ended by NUL (host paths
// hold no NUL): "zolt-commit", the writer's process number, then for each
// file the staged file, the file it replaces, and "1 DEV INO" (the replaced
// file's device and inode) or "0" when there was none.
//
// finish_replacements trusts a journal only as far as it names what a commit
// of these paths makes: each replaced file must be one of the paths' files,
// and each staged file its ".NAME.new-PID-N" beside it with the journal's
// process number. Anything else is not ours to rename: the journal is
// dropped and the files stay as they are.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>

#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/write_all.h"

namespace zolt {

using namespace dos_internal;

namespace {

constexpr char kJournalMark[] = "zolt-commit";

std::string journal_name(const std::string& file_name) { return "." + file_name + ".commit"; }

std::string base_name(const std::string& host_path) { return host_path.substr(host_path.rfind('/') + 1); }

struct JournalFile {
  std::string staged;
  std::string target;
  bool old_existed = false;
  std::uint64_t old_device = 0;
  std::uint64_t old_inode = 0;
};

struct Journal {
  long pid = 0;
  std::vector<JournalFile> files;
};

std::string journal_bytes(const std::vector<StagedFile*>& files) {
  std::string out = std::string(kJournalMark) + '\0' + std::to_string(::getpid()) + '\0';
  for (const StagedFile* f : files) {
    out += f->temp_host + '\0' + f->target_host + '\0';
    out += f->old_existed ? "1 " + std::to_string(f->old_device) + " " + std::to_string(f->old_inode) : std::string("0");
    out += '\0';
  }
  return out;
}

std::optional<Journal> parse_journal(const std::string& bytes) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find('\0', pos);
    if (end == std::string::npos) return std::nullopt;   // cut short
    fields.push_back(bytes.substr(pos, end - pos));
    pos = end + 1;
  }
  if (fields.size() < 2 || fields[0] != kJournalMark || (fields.size() - 2) % 3 != 0) return std::nullopt;
  Journal j;
  char* end = nullptr;
  j.pid = std::strtol(fields[1].c_str(), &end, 10);
  if (fields[1].empty() || *end != '\0' || j.pid <= 0) return std::nullopt;
  for (std::size_t i = 2; i < fields.size(); i += 3) {
    JournalFile f;
    f.staged = fields[i];
    f.target = fields[i + 1];
    const std::string& old = fields[i + 2];
    if (old == "0") {
      f.old_existed = false;
    } else {
      unsigned long long device = 0, inode = 0;
      char tail = 0;
      if (std::sscanf(old.c_str(), "1 %llu %llu%c", &device, &inode, &tail) != 2) return std::nullopt;
      f.old_existed = true;
      f.old_device = device;
      f.old_inode = inode;
    }
    j.files.push_back(std::move(f));
  }
  return j;
}

bool read_small_file(const std::string& host_path, std::string& bytes) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  bytes.clear();
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      return n == 0;
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
    if (bytes.size() > (1u << 20)) {   // no journal of ours is this long
      ::close(fd);
      return false;
    }
  }
}

bool running(long pid) {
  if (pid == ::getpid()) return false;   // an earlier program that had our number
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether the staged file is one a commit of target makes: its
// ".NAME.new-PID-N" in the same folder.
bool staged_file_of(const std::string& staged, const std::string& target, long pid) {
  if (parent_of(staged) != parent_of(target)) return false;
  const std::string prefix = replacement_prefix(base_name(target)) + std::to_string(pid) + "-";
  const std::string name = base_name(staged);
  return name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
         name.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

}  // namespace

int Dos::commit_replacements(const std::vector<StagedFile*>& files, std::size_t& failed) {
  failed = 0;
  std::vector<StagedFile*> real;
  std::vector<std::size_t> index;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i]->temp_host.empty()) {   // the null device has nothing to put in place
      real.push_back(files[i]);
      index.push_back(i);
    }
  }
  if (real.size() == 1) {
    failed = index[0];
    return commit_replacement(*real[0]);
  }
  if (real.empty()) return dos_error::none;

  // The staged files' names on disk before the journal names them.
  std::vector<std::string> folders;
  for (const StagedFile* f : real) {
    if (std::find(folders.begin(), folders.end(), f->folder_host) == folders.end()) folders.push_back(f->folder_host);
  }
  for (const std::string& folder : folders) sync_folder(folder);

  const std::string journal = host_join(real[0]->folder_host, journal_name(base_name(real[0]->target_host)));
  const std::string partial = journal + "-" + std::to_string(::getpid()) + "-0";
  failed = index[0];
  {
    const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return error_of_errno(errno, dos_error::access_denied);
    int error = write_all(fd, journal_bytes(real));
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(partial.c_str(), journal.c_str()) != 0) error = errno;
    if (error != 0) {
      ::unlink(partial.c_str());
      return error_of_errno(error, dos_error::write_fault);
    }
  }
  sync_folder(real[0]->folder_host);

  // The change is made; the renames follow one another.
  for (std::size_t k = 0; k < real.size(); ++k) {
    if (::rename(real[k]->temp_host.c_str(), real[k]->target_host.c_str()) != 0) {
      const int error = error_of_errno(errno, dos_error::write_fault);
      failed = index[k];
      if (k == 0) {
        // Nothing is in place yet: the change is undone.
        ::unlink(journal.c_str());
        sync_folder(real[0]->folder_host);
      }
      return error;   // else the journal finishes it
    }
    real[k]->temp_host.clear();
  }
  for (const std::string& folder : folders) sync_folder(folder);
  ::unlink(journal.c_str());
  sync_folder(real[0]->folder_host);
  return dos_error::none;
}

int Dos::finish_replacements(const std::vector<std::string>& paths) {
  // The files a commit of these paths replaces, as staging finds them.
  std::vector<std::string> targets;
  for (const std::string& path : paths) {
    std::optional<ResolvedPath> target = resolve(path);
    if (!target || target->is_device) continue;
    struct stat old {};
    bool existed = false;
    targets.push_back(replaced_host_file(*target, &existed, &old));
  }
  int result = dos_error::none;
  for (const std::string& first : targets) {
    const std::string journal = host_join(parent_of(first), journal_name(base_name(first)));
    std::string bytes;
    struct stat st {};
    if (::lstat(journal.c_str(), &st) != 0) continue;   // the usual case: nothing left undone
    if (!S_ISREG(st.st_mode) || !read_small_file(journal, bytes)) continue;
    const std::optional<Journal> j = parse_journal(bytes);
    if (j && running(j->pid)) continue;   // a commit going on now
    bool ours = j.has_value() && !j->files.empty();
    if (ours) {
      for (const JournalFile& f : j->files) {
        ours = ours && std::find(targets.begin(), targets.end(), f.target) != targets.end() &&
               staged_file_of(f.staged, f.target, j->pid);
      }
    }
    int error = dos_error::none;
    if (ours) {
      for (const JournalFile& f : j->files) {
        struct stat staged {};
        if (::lstat(f.staged.c_str(), &staged) != 0 || !S_ISREG(staged.st_mode)) continue;   // in place already
        struct stat now {};
        const bool exists = ::stat(f.target.c_str(), &now) == 0;
        const bool same = exists ? f.old_existed && static_cast<std::uint64_t>(now.st_dev) == f.old_device &&
                                       static_cast<std::uint64_t>(now.st_ino) == f.old_inode
                                 : !f.old_existed;
        if (!same) {
          ::unlink(f.staged.c_str());   // written since: that file stays
          continue;
        }
        if (::rename(f.staged.c_str(), f.target.c_str()) != 0) {
          error = error_of_errno(errno, dos_error::write_fault);
          break;
        }
      }
      for (const JournalFile& f : j->files) sync_folder(parent_of(f.target));
    }
    if (error != dos_error::none) {
      result = error;
      continue;   // the journal stays for the next time
    }
    ::unlink(journal.c_str());
    sync_folder(parent_of(journal));
  }
  return result;
}

}  // namespace zolt
