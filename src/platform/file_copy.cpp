#include "platform/file_copy.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/write_all.h"

namespace zolt {

namespace {

constexpr std::size_t kBufferBytes = 256 * 1024;

// Through a buffer: for text, and where the kernel cannot copy between the
// two (another file system, an output opened to append, a pipe).
CopyOutcome copy_through_buffer(int in, int out, bool text, CopyOutcome done) {
  std::vector<char> buffer(kBufferBytes);
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      done.error = errno;
      done.reading = true;
      return done;
    }
    if (n == 0) return done;
    std::size_t length = static_cast<std::size_t>(n);
    bool end = false;
    if (text) {
      if (const void* mark = std::memchr(buffer.data(), '\x1a', length)) {
        length = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer.data());
        end = true;
      }
    }
    if (length > 0) {
      if (const int error = write_all(out, std::string_view(buffer.data(), length)); error != 0) {
        done.error = error;
        return done;
      }
      done.bytes += length;
    }
    if (end) return done;
  }
}

// Where the kernel's own copy (copy_file_range) only moves the bytes, it
// moves them through a pipe of its own of 16 pages, one round each; through
// a pipe of ours of 1 MiB a big file takes a sixteenth of the rounds (about
// a tenth faster for 100 MB on ext4). These are the file systems whose
// copy is such a move; on the others copy_file_range may do better than
// move bytes (a reflink on Btrfs or XFS, a copy on the server of a network
// share) and keeps the job. Your figure: from 4 MiB, below which setting up
// the pipe costs about what it saves.
constexpr long long kThroughPipeFrom = 4LL << 20;
constexpr int kPipeBytes = 1 << 20;

bool kernel_copy_only_moves_bytes(int in, int out) {
  struct stat in_st {}, out_st {};
  struct statfs fs {};
  if (::fstat(in, &in_st) != 0 || ::fstat(out, &out_st) != 0 || !S_ISREG(in_st.st_mode) || !S_ISREG(out_st.st_mode)) {
    return false;
  }
  const int flags = ::fcntl(out, F_GETFL);
  if (flags < 0 || (flags & O_APPEND) != 0 || ::fstatfs(out, &fs) != 0) return false;   // no splice onto O_APPEND
  return fs.f_type == EXT4_SUPER_MAGIC || fs.f_type == TMPFS_MAGIC || fs.f_type == MSDOS_SUPER_MAGIC;
}

// Up to size bytes through a pipe of ours, at both files' positions. False
// when it took nothing (no pipe could be made, or the source cannot be
// spliced): done is untouched and the caller goes another way.
bool copy_through_pipe(int in, int out, long long size, CopyOutcome& done) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return false;
  // A smaller pipe (the user's pipe pages used up) works too.
  ::fcntl(pipe_fds[1], F_SETPIPE_SZ, kPipeBytes);
  const int capacity = ::fcntl(pipe_fds[1], F_GETPIPE_SZ);
  const std::size_t chunk = capacity > 0 ? static_cast<std::size_t>(capacity) : 65536;
  bool took = false;
  while (done.error == 0 && done.bytes < static_cast<std::uint64_t>(size)) {
    const ssize_t n = ::splice(in, nullptr, pipe_fds[1], nullptr, chunk, SPLICE_F_MOVE);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && !took) break;
    if (n < 0) {
      done.error = errno;
      done.reading = true;
      break;
    }
    if (n == 0) break;   // shorter than its size said: the caller looks again
    took = true;
    for (std::size_t left = static_cast<std::size_t>(n); left > 0;) {
      const ssize_t w = ::splice(pipe_fds[0], nullptr, out, nullptr, left, SPLICE_F_MOVE);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        done.error = w < 0 ? errno : EIO;
        break;
      }
      left -= static_cast<std::size_t>(w);
      done.bytes += static_cast<std::uint64_t>(w);
    }
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  return took;
}

}  // namespace

CopyOutcome copy_descriptor(int in, int out, bool text, long long size_hint) {
  CopyOutcome done;
  if (text) return copy_through_buffer(in, out, true, done);
  if (size_hint >= kThroughPipeFrom && kernel_copy_only_moves_bytes(in, out) &&
      copy_through_pipe(in, out, size_hint, done)) {
    if (done.error != 0) return done;
    // Whatever a file that grew since its size was taken holds more: to
    // its end, as below (one more call, which finds nothing as a rule).
    size_hint = -1;
  }
  for (;;) {
    if (size_hint >= 0 && done.bytes >= static_cast<std::uint64_t>(size_hint) && done.bytes > 0) return done;
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1u << 30, 0);
    if (n > 0) {
      done.bytes += static_cast<std::uint64_t>(n);
      continue;
    }
    if (n == 0) return done;
    if (errno == EINTR) continue;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF ||
        errno == ETXTBSY || errno == EPERM) {
      return copy_through_buffer(in, out, false, done);
    }
    done.error = errno;
    done.reading = errno == EIO;
    return done;
  }
}

}  // namespace zolt
