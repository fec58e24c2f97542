// Ctrl+C caught (see interrupts.h): a flag and a self-pipe, both set by the
// handler with async-signal-safe calls only.
#include "platform/interrupts.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace zolt {

namespace {

volatile sig_atomic_t g_pending = 0;
int g_pipe[2] = {-1, -1};

void on_interrupt(int) {
  const int saved = errno;
  g_pending = 1;
  if (g_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
  }
  errno = saved;
}

}  // namespace

void catch_interrupts() {
  if (g_pipe[0] < 0 && ::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) g_pipe[0] = g_pipe[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  ::sigaction(SIGINT, &sa, nullptr);
}

bool interrupt_pending() { return g_pending != 0; }

bool take_interrupt() {
  const bool was = g_pending != 0;
  g_pending = 0;
  if (g_pipe[0] >= 0) {
    char buffer[64];
    while (::read(g_pipe[0], buffer, sizeof buffer) > 0) {
    }
  }
  return was;
}

int interrupt_fd() { return g_pipe[0]; }

}  // namespace zolt
