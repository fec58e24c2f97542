#include "platform/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/terminal/key_modes.h"
#include "platform/terminal/terminal_output.h"
#include "platform/write_all.h"

namespace zolt::terminal {
namespace {

// The process-wide state the handlers need (see the header).
struct SignalState {
  int in_fd = 0, out_fd = 1;
  termios cooked{}, raw{};
  bool set_modes = false;
  int wake[2] = {-1, -1};
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t active = 0;
  volatile sig_atomic_t repaint = 0;
  volatile sig_atomic_t stopped_by_us = 0;
  // What each ending signal did before: done after the terminal is restored
  // (the default action, or a sanitizer's report of a crash).
  struct sigaction previous[NSIG] = {};
  // The picture's modes (set_picture_modes): pointers to constants, read by
  // the handlers at any moment, so each is one lock-free word.
  std::atomic<const char*> picture_on{nullptr}, picture_off{nullptr};
};
static_assert(std::atomic<const char*>::is_always_lock_free);
SignalState g_state;   // NOLINT: reachable from signal handlers only this way

// Sets the terminal's modes even when the shell has already taken the
// terminal back (after SIGTSTP the job may be in the background by now):
// with SIGTTOU ignored, tcsetattr goes through instead of stopping us.
void set_modes(const termios& modes) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGTTOU, &ignore, &old);
  tcsetattr(g_state.in_fd, TCSADRAIN, &modes);
  sigaction(SIGTTOU, &old, nullptr);
}

// Async-signal-safe: write, tcsetattr and sigaction only.
void restore_terminal() {
  if (!g_state.active) return;
  // The modes first: whatever is typed once the main screen shows is read
  // in cooked mode.
  if (g_state.set_modes) set_modes(g_state.cooked);
  if (const char* off = g_state.picture_off.load()) write_all(g_state.out_fd, off);
  write_all(g_state.out_fd, key_modes_off_sequence());
  write_all(g_state.out_fd, leave_full_screen_sequence());
}

void resume_full_screen() {
  if (!g_state.active) return;
  if (g_state.set_modes) set_modes(g_state.raw);
  write_all(g_state.out_fd, enter_full_screen_sequence());
  write_all(g_state.out_fd, key_modes_on_sequence());
  if (const char* on = g_state.picture_on.load()) write_all(g_state.out_fd, on);
  g_state.repaint = 1;
  const char byte = 'c';
  if (g_state.wake[1] >= 0) (void)::write(g_state.wake[1], &byte, 1);
}

// Raises sig again under the action now in place (unblocked, since the
// handler that calls this runs with it blocked).
void raise_again(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void on_end_signal(int sig) {
  const int saved = errno;
  restore_terminal();
  g_state.active = 0;
  // Die of the same signal, so that the parent sees how the program ended
  // (or let the handler from before report it).
  sigaction(sig, &g_state.previous[sig], nullptr);
  raise_again(sig);
  errno = saved;
}

// A crash: the terminal restored, then what was there before takes over. A
// fault caught in the act (SIGSEGV at an address) happens again when the
// handler returns, now under the previous action, so a sanitizer still
// reports it where it happened; a crash signal sent by someone is raised
// again.
void on_crash(int sig, siginfo_t* info, void*) {
  const int saved = errno;
  restore_terminal();
  g_state.active = 0;
  sigaction(sig, &g_state.previous[sig], nullptr);
  if (info == nullptr || info->si_code <= 0) {   // SI_USER, SI_TKILL, SI_QUEUE: sent, not caught
    raise_again(sig);
  }
  errno = saved;
}

void on_stop(int) {
  const int saved = errno;
  const bool was_active = g_state.active;
  restore_terminal();
  g_state.stopped_by_us = 1;
  signal(SIGTSTP, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(SIGTSTP);   // stops here until SIGCONT
  sigprocmask(SIG_BLOCK, &set, nullptr);
  struct sigaction sa {};
  sa.sa_handler = on_stop;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &sa, nullptr);
  g_state.stopped_by_us = 0;
  if (was_active) resume_full_screen();
  errno = saved;
}

void on_continue(int) {
  const int saved = errno;
  // Stopped by someone else (SIGSTOP): the shell may have changed the
  // terminal meanwhile, so the full screen is set up again.
  if (!g_state.stopped_by_us) resume_full_screen();
  errno = saved;
}

void on_resize(int) {
  const int saved = errno;
  g_state.repaint = 1;
  const char byte = 'w';
  if (g_state.wake[1] >= 0) (void)::write(g_state.wake[1], &byte, 1);
  errno = saved;
}

void at_exit() {
  restore_terminal();
  g_state.active = 0;
}

void handle(int sig, void (*handler)(int), int flags) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = flags;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

void install_signal_handlers(int in_fd, int out_fd, const termios* cooked, const termios* raw) {
  // Changed only while no handler restores anything (the full screen is
  // down when this is called).
  g_state.in_fd = in_fd;
  g_state.out_fd = out_fd;
  g_state.set_modes = cooked != nullptr && raw != nullptr;
  if (g_state.set_modes) {
    g_state.cooked = *cooked;
    g_state.raw = *raw;
  }
  if (g_state.installed) return;
  if (pipe2(g_state.wake, O_CLOEXEC | O_NONBLOCK) != 0) g_state.wake[0] = g_state.wake[1] = -1;
  // Every signal whose default ends the program, so that none leaves the
  // terminal in raw mode on the alternate screen. (SIGXFSZ is ignored by
  // the host layer: a write past the size limit fails instead.)
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                  SIGPIPE}) {
    sigaction(sig, nullptr, &g_state.previous[sig]);
    if (g_state.previous[sig].sa_handler == SIG_IGN) continue;   // ignored by whoever started us: stays ignored
    handle(sig, on_end_signal, 0);
  }
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
    sigaction(sig, nullptr, &g_state.previous[sig]);
    struct sigaction sa {};
    sa.sa_sigaction = on_crash;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigaction(sig, &sa, nullptr);
  }
  struct sigaction old_stop {};
  sigaction(SIGTSTP, nullptr, &old_stop);
  if (old_stop.sa_handler != SIG_IGN) handle(SIGTSTP, on_stop, SA_RESTART);
  handle(SIGCONT, on_continue, SA_RESTART);
  handle(SIGWINCH, on_resize, SA_RESTART);
  std::atexit(at_exit);
  g_state.installed = 1;
}

void set_full_screen_active(bool active) { g_state.active = active ? 1 : 0; }

void set_picture_modes(const char* on, const char* off) {
  // (A handler between the two stores writes at most the end of a mode that
  // is not set, which does nothing.)
  g_state.picture_off.store(off);
  g_state.picture_on.store(on);
}

int signal_wake_fd() { return g_state.wake[0]; }

void drain_signal_wake() {
  if (g_state.wake[0] < 0) return;
  char buffer[64];
  while (::read(g_state.wake[0], buffer, sizeof buffer) > 0) {
  }
}

bool take_repaint_request() {
  drain_signal_wake();
  if (!g_state.repaint) return false;
  g_state.repaint = 0;
  return true;
}

}  // namespace zolt::terminal
