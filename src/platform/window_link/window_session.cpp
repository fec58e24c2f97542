#include "platform/window_link/window_session.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/dos.h"
#include "platform/window_link/protocol.h"
#include "platform/window_options.h"

extern char** environ;

namespace zolt::window {
namespace {

// How long the window program may take to open its window.
constexpr int START_TIMEOUT_MS = 20000;
constexpr int SIGNALS_PASSED_ON[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

bool env_is(const char* name, const char* value) {
  const char* v = std::getenv(name);
  return v && std::strcmp(v, value) == 0;
}

// The window cannot be had: the terminal takes over, or there is none.
std::unique_ptr<WindowSession> give_up(const std::string& why, bool has_terminal) {
  const std::string line = "ZOLT_DISPLAY=window: " + why;
  if (has_terminal) {
    std::fprintf(stderr, "%s; using the terminal\n", line.c_str());
    ::setenv("ZOLT_DISPLAY", "terminal", 1);
    return nullptr;
  }
  std::fprintf(stderr, "%s; there is no terminal to use instead\n", line.c_str());
  if (isatty(STDERR_FILENO) != 1) {
    // Started from a desktop: nobody may see standard error.
    ::openlog("ZOLT306", LOG_PID, LOG_USER);
    ::syslog(LOG_ERR, "%s; there is no terminal to use instead", line.c_str());
    ::closelog();
  }
  std::exit(1);
}

// The first message of the window program: ready, or why not.
bool wait_ready(int fd, Ready& ready, std::string& why) {
  MessageReader reader;
  timespec start{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    const long waited = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (waited >= START_TIMEOUT_MS) {
      why = "the window did not open within 20 s";
      return false;
    }
    pollfd p{fd, POLLIN, 0};
    const int polled = ::poll(&p, 1, static_cast<int>(START_TIMEOUT_MS - waited));
    if (polled < 0 && errno != EINTR) {
      why = std::strerror(errno);
      return false;
    }
    // Nothing to read yet (the time is up, or a signal came): a read of the
    // blocking socket would wait past the limit.
    if (polled <= 0) continue;
    if (receive_into(fd, reader) < 0) {
      why = "the window program ended before its window opened";
      return false;
    }
    if (auto m = reader.next()) {
      if (m->kind == MessageKind::failed) {
        why = m->payload;
        return false;
      }
      auto r = m->kind == MessageKind::ready ? decode_ready(m->payload) : std::nullopt;
      if (!r) {
        why = "the window program answered something else";
        return false;
      }
      ready = *r;
      return true;
    }
  }
}

pid_t g_session_child = -1;   // the child the guardian passes signals on to

void pass_on(int sig) {
  if (g_session_child > 0) ::kill(-g_session_child, sig);
}

void hangup_seen(int) {}

// The parent of a session on the window's console: waits for it and ends
// with its status, after the window program.
[[noreturn]] void guard(pid_t child, pid_t window, int control) {
  g_session_child = child;
  struct sigaction sa {};
  sa.sa_handler = pass_on;
  sigemptyset(&sa.sa_mask);
  for (int sig : SIGNALS_PASSED_ON) ::sigaction(sig, &sa, nullptr);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The user closed the window: the session ends as by Ctrl+C.
  bool closed = false;
  MessageReader reader;
  for (;;) {
    pollfd p{control, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0 || receive_into(control, reader) <= 0) break;
    while (auto m = reader.next()) closed = closed || m->kind == MessageKind::closed;
  }
  ::close(control);
  int window_status = 0;
  while (::waitpid(window, &window_status, 0) < 0 && errno == EINTR) {
  }
  closed = closed || (WIFEXITED(window_status) && WEXITSTATUS(window_status) == 130);
  int result = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (closed && WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) result = 128 + SIGINT;
  std::fflush(nullptr);
  std::_Exit(result);
}

}  // namespace

std::unique_ptr<WindowSession> WindowSession::begin() {
  if (!env_is("ZOLT_DISPLAY", "window")) return nullptr;
  if (const char* inside = std::getenv("ZOLT_WINDOW"); inside && *inside) return nullptr;
  const bool has_terminal = isatty(STDIN_FILENO) == 1 && isatty(STDOUT_FILENO) == 1;
  const bool console_in_window = !has_terminal || env_is("ZOLT_WINDOW_CONSOLE", "window");
  if (!display_available()) return give_up("no display (DISPLAY and WAYLAND_DISPLAY are unset)", has_terminal);

  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    return give_up(std::string("no connection to the window (") + std::strerror(errno) + ")", has_terminal);
  const std::string program = own_program_folder() + "/" + WINDOW_PROGRAM_NAME;
  std::vector<std::string> args{program, "--control", "3"};
  if (console_in_window) args.push_back("--console");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A process group of its own: Ctrl+C in the terminal reaches the session's
  // programs, and the window stays until the session has ended.
  posix_spawnattr_setpgroup(&attr, 0);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  pid_t window = -1;
  std::fflush(nullptr);
  const int spawned = ::posix_spawn(&window, program.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pair[1]);
  if (spawned != 0) {
    ::close(pair[0]);
    return give_up(program + " cannot be started (" + std::strerror(spawned) + ")", has_terminal);
  }
  Ready ready;
  std::string why;
  if (!wait_ready(pair[0], ready, why)) {
    ::close(pair[0]);
    ::kill(window, SIGTERM);
    ::waitpid(window, nullptr, 0);
    return give_up(why, has_terminal);
  }
  ::setenv("ZOLT_WINDOW", ready.socket_path.c_str(), 1);
  if (!console_in_window || ready.console_path.empty()) return std::unique_ptr<WindowSession>(new WindowSession(pair[0]));

  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return give_up(std::string("the session cannot be started (") + std::strerror(errno) + ")", has_terminal);
  if (child > 0) guard(child, window, pair[0]);
  // The session on the window's console terminal.
  ::setsid();
  const int tty = ::open(ready.console_path.c_str(), O_RDWR);
  if (tty < 0) {
    std::fprintf(stderr, "ZOLT_DISPLAY=window: the window's console %s cannot be opened (%s)\n",
                 ready.console_path.c_str(), std::strerror(errno));
    std::_Exit(1);
  }
  ::ioctl(tty, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) ::dup2(tty, fd);
  if (tty > 2) ::close(tty);
  // The terminal is the window's own emulator, whatever the session was
  // started from.
  ::setenv("TERM", "xterm-256color", 1);
  ::unsetenv("COLORTERM");
  // The window's end hangs the terminal up: the session goes on long enough
  // to end as the closed window asks (by its own handler: the programs it
  // starts get the default again).
  struct sigaction sa {};
  sa.sa_handler = hangup_seen;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGHUP, &sa, nullptr);
  return std::unique_ptr<WindowSession>(new WindowSession(pair[0]));
}

WindowSession::~WindowSession() {
  if (control_ >= 0) ::close(control_);
}

bool WindowSession::closed() {
  if (closed_) return true;
  MessageReader reader;
  for (;;) {
    pollfd p{control_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) break;
    const int n = receive_into(control_, reader);
    if (n < 0) {
      closed_ = true;
      break;
    }
    if (n == 0) break;
    while (auto m = reader.next()) closed_ = closed_ || m->kind == MessageKind::closed;
  }
  return closed_;
}

}  // namespace zolt::window
