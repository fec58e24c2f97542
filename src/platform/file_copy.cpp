#include "platform/file_copy.h"

#include <unistd.h>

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

}  // namespace

CopyOutcome copy_descriptor(int in, int out, bool text, long long size_hint) {
  CopyOutcome done;
  if (text) return copy_through_buffer(in, out, true, done);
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
