#include "platform/window/output_capture.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/sjis.h"

namespace zolt::window {
namespace {

constexpr std::size_t LONGEST_PIECE = 256;

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

bool OutputCapture::start(Sink sink) {
  if (active()) return true;
  int out[2], stop[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  if (::pipe2(stop, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return false;
  }
  std::fflush(nullptr);
  saved_out_ = ::fcntl(1, F_DUPFD_CLOEXEC, 3);
  saved_err_ = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
  ::dup2(out[1], 1);
  ::dup2(out[1], 2);
  ::close(out[1]);
  stop_write_ = stop[1];
  reader_ = std::thread([this, from = out[0], stop_read = stop[0], sink = std::move(sink)] { run(from, stop_read, sink); });
  return true;
}

void OutputCapture::stop() {
  if (!active()) return;
  std::fflush(nullptr);
  if (saved_out_ >= 0) ::dup2(saved_out_, 1);
  if (saved_err_ >= 0) ::dup2(saved_err_, 2);
  close_fd(saved_out_);
  close_fd(saved_err_);
  [[maybe_unused]] const ssize_t ignored = ::write(stop_write_, "x", 1);
  reader_.join();
  close_fd(stop_write_);
}

void OutputCapture::run(int from, int stop_fd, Sink sink) {
  std::string pending;
  const auto hand_over = [&](bool all) {
    for (;;) {
      const std::size_t end = pending.find('\n');
      std::size_t take = end != std::string::npos ? end + 1 : (all || pending.size() >= LONGEST_PIECE ? pending.size() : 0);
      if (take == 0) return;
      sink(sjis::from_host(std::string_view(pending).substr(0, take)));
      pending.erase(0, take);
    }
  };
  bool stopping = false;
  for (;;) {
    pollfd fds[2] = {{from, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    // Once asked to stop, only what is already in the pipe is read.
    const int n = ::poll(fds, stopping ? 1 : 2, stopping ? 0 : -1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (!stopping && (fds[1].revents & POLLIN)) stopping = true;
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      char buffer[512];
      const ssize_t got = ::read(from, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;   // every writer has gone
      pending.append(buffer, static_cast<std::size_t>(got));
      hand_over(false);
    }
  }
  hand_over(true);
  ::close(from);
  ::close(stop_fd);
}

}  // namespace zolt::window
