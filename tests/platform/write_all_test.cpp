// Writing every byte: through a full pipe that blocks or would block, at an
// offset, and the errno of a write that fails.
#include "platform/write_all.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>

namespace zolt {
namespace {

// Reads everything from fd until the other end is closed.
std::string drain(int fd) {
  std::string got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

TEST(WriteAll, EveryByteReachesASlowReader) {
  // More than a pipe holds, so the writes are partial; once blocking, once
  // with O_NONBLOCK (EAGAIN, waited for).
  std::string bytes(1 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
  for (const bool nonblocking : {false, true}) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    if (nonblocking) {
      ASSERT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    }
    std::string got;
    std::thread reader([&] { got = drain(fds[0]); });
    EXPECT_EQ(write_all(fds[1], bytes), 0);
    ::close(fds[1]);
    reader.join();
    ::close(fds[0]);
    EXPECT_TRUE(got == bytes) << "nonblocking " << nonblocking << ": " << got.size() << " bytes";
  }
}

TEST(WriteAll, AtAnOffsetAndItsFailures) {
  char name[] = "/tmp/zolt_write_all_XXXXXX";
  const int fd = ::mkstemp(name);
  ASSERT_GE(fd, 0);
  ::unlink(name);
  EXPECT_EQ(write_all(fd, "ABCDEF"), 0);
  EXPECT_EQ(write_all(fd, "xy", 2), 0);
  EXPECT_EQ(write_all(fd, ""), 0);
  char back[7] = {};
  ASSERT_EQ(::pread(fd, back, 6, 0), 6);
  EXPECT_STREQ(back, "ABxyEF");
  ::close(fd);

  EXPECT_EQ(write_all(fd, "A"), EBADF);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  signal(SIGPIPE, SIG_IGN);
  EXPECT_EQ(write_all(fds[1], "A"), EPIPE);
  ::close(fds[1]);
}

}  // namespace
}  // namespace zolt
