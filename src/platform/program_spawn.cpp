// Starting a host program and waiting for it (see program_start.h): the
// one place where this system starts a process.
//
// posix_spawn shares the parent's memory until the exec instead of copying
// it, which keeps the launcher's cycle short, and reports a failed exec
// itself.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/program_start.h"
#include "platform/write_all.h"

extern char** environ;

namespace zolt {

namespace {

// How long a child that ran out of time gets to end before it is killed.
constexpr int TERMINATE_GRACE_MS = 2000;

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn, with the child started on this processor when here is set
// (ProgramStart::start_here). When the set of processors cannot be read or
// changed (or is one processor already), the start is an ordinary one.
int spawn(pid_t& pid, const char* path, const posix_spawn_file_actions_t* actions, const posix_spawnattr_t* attr,
          char* const* argv, char* const* envp, bool here) {
  cpu_set_t own;
  CPU_ZERO(&own);
  bool held = here && ::sched_getaffinity(0, sizeof own, &own) == 0 && CPU_COUNT(&own) > 1;
  if (held) {
    const int cpu = ::sched_getcpu();
    cpu_set_t one;
    CPU_ZERO(&one);
    if (cpu >= 0 && cpu < CPU_SETSIZE) CPU_SET(cpu, &one);
    held = cpu >= 0 && cpu < CPU_SETSIZE && ::sched_setaffinity(0, sizeof one, &one) == 0;
  }
  const int r = posix_spawn(&pid, path, actions, attr, argv, envp);
  if (held) {
    ::sched_setaffinity(0, sizeof own, &own);
    if (r == 0) ::sched_setaffinity(pid, sizeof own, &own);
  }
  return r;
}

long now_ms() {
  timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Waits for the child without a limit. True when it ended.
bool wait_without_limit(pid_t pid, int& status) {
  pid_t w = 0;
  do {
    w = ::waitpid(pid, &status, 0);
  } while (w < 0 && errno == EINTR);
  return w == pid;
}

// The output pipe of a child (ProgramStart::copy_output_to): what comes
// through it goes to the target with every write checked; after the first
// failure the rest is read and dropped.
struct OutputCopy {
  int from = -1;
  int to = -1;
  int error = 0;
  bool open = true;   // the pipe has not reached its end

  // Reads what is there (once, or until nothing is left when drain is set).
  void take(bool drain) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(from, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) open = false;
      if (n <= 0) return;
      if (error == 0) error = write_all(to, std::string_view(buffer, static_cast<std::size_t>(n)));
      if (!drain) return;
    }
  }
};

// Waits for the child (for at most timeout_ms when it is above 0) while
// copying its output. True when it ended.
bool wait_copying(pid_t pid, long timeout_ms, int& status, OutputCopy& copy) {
  const long deadline = now_ms() + timeout_ms;
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  bool ended = false;
  for (;;) {
    const pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      ended = true;
      break;
    }
    if (w < 0 && errno != EINTR) break;
    long wait_ms = -1;
    if (timeout_ms > 0) {
      wait_ms = deadline - now_ms();
      if (wait_ms <= 0) break;
    }
    // Without a pidfd (older kernels) the child's end is looked for between
    // short waits.
    if (pidfd < 0 && (wait_ms < 0 || wait_ms > 20)) wait_ms = 20;
    pollfd p[2] = {{copy.from, POLLIN, 0}, {pidfd, POLLIN, 0}};
    const nfds_t count = pidfd >= 0 ? 2 : 1;
    if (!copy.open) p[0].fd = -1;   // only the child's end is waited for now
    const int ready = ::poll(p, count, static_cast<int>(wait_ms > 1000000 ? 1000000 : wait_ms));
    if (ready > 0 && copy.open && (p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) copy.take(false);
  }
  if (pidfd >= 0) ::close(pidfd);
  return ended;
}

// Waits for the child for at most timeout_ms (above 0). True when it ended;
// its wait status is in status.
bool wait_at_most(pid_t pid, long timeout_ms, int& status) {
  OutputCopy none;
  none.open = false;
  return wait_copying(pid, timeout_ms, status, none);
}

// Ends a child that ran out of time: SIGTERM, then SIGKILL after the grace.
void stop_child(pid_t pid, int& status) {
  ::kill(pid, SIGTERM);
  if (!wait_at_most(pid, TERMINATE_GRACE_MS, status)) {
    ::kill(pid, SIGKILL);
    wait_without_limit(pid, status);
  }
}

// For a program started beside this process: the child's descriptors, its
// argument vector and its environment, made before the start; the descriptors chosen are first moved out of the way,
// so that placing one never overwrites another that is still to be placed.
class ChildSetUp {
 public:
  ChildSetUp(const ProgramStart& start, int extra_fd)
      : env_strings_(child_environment(environ, start.env_set)), argv_strings_(start.argv) {
    if (argv_strings_.empty()) argv_strings_.push_back(start.host_path);
    envp_ = pointers(env_strings_);
    argv_ = pointers(argv_strings_);
    const int chosen[4] = {start.io.in, start.io.out, start.io.err, extra_fd};
    posix_spawn_file_actions_init(&actions_);
    for (int target = 0; target < 4; ++target) {
      moved_[target] = chosen[target] >= 0 ? ::fcntl(chosen[target], F_DUPFD_CLOEXEC, 10) : -1;
      if (moved_[target] >= 0) posix_spawn_file_actions_adddup2(&actions_, moved_[target], target);
    }
  }
  ~ChildSetUp() {
    posix_spawn_file_actions_destroy(&actions_);
    for (int fd : moved_) {
      if (fd >= 0) ::close(fd);
    }
  }
  ChildSetUp(const ChildSetUp&) = delete;
  ChildSetUp& operator=(const ChildSetUp&) = delete;

  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  char* const* argv() { return argv_.data(); }
  char* const* envp() { return envp_.data(); }

 private:
  std::vector<std::string> env_strings_;
  std::vector<std::string> argv_strings_;
  std::vector<char*> envp_;
  std::vector<char*> argv_;
  posix_spawn_file_actions_t actions_;
  int moved_[4] = {-1, -1, -1, -1};
};

// The child's signals: the defaults for those the parent may ignore, and
// the given mask.
void child_signals(posix_spawnattr_t& attr, const sigset_t& mask, short extra_flags) {
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  for (int s : SIGNALS_DEFAULT_IN_CHILD) sigaddset(&defaults, s);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setsigmask(&attr, &mask);
  posix_spawnattr_setflags(&attr, static_cast<short>(POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | extra_flags));
}

ProgramEnd end_of(int wstatus) {
  ProgramEnd end;
  if (WIFEXITED(wstatus)) end.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) {
    end.status = 128 + WTERMSIG(wstatus);
    end.signalled = true;
  }
  return end;
}

}  // namespace

ProgramEnd start_and_wait(const ProgramStart& start) {
  ProgramEnd end;
  // Output to be copied goes through a pipe of our own.
  OutputCopy copy;
  int pipe_in = -1;
  if (start.copy_output_to >= 0) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
      end.start_errno = errno;
      return end;
    }
    copy.from = ends[0];
    copy.to = start.copy_output_to;
    pipe_in = ends[1];
  }
  // Everything the child needs is prepared before the start.
  ProgramStart placed = start;
  if (pipe_in >= 0) placed.io.out = pipe_in;
  ChildSetUp child(placed, -1);

  std::fflush(nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  constexpr std::size_t IGNORED = std::size(SIGNALS_IGNORED_WHILE_WAITING);
  struct sigaction old_actions[IGNORED] {};
  for (std::size_t i = 0; i < IGNORED; ++i) ::sigaction(SIGNALS_IGNORED_WHILE_WAITING[i], &ignore, &old_actions[i]);
  sigset_t chld, old_mask;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  ::sigprocmask(SIG_BLOCK, &chld, &old_mask);

  posix_spawnattr_t attr;
  child_signals(attr, old_mask, 0);
  pid_t pid = 0;
  const int r = start.host_path.empty()
                    ? ENOENT
                    : spawn(pid, start.host_path.c_str(), child.actions(), &attr, child.argv(), child.envp(),
                            start.start_here);
  posix_spawnattr_destroy(&attr);
  if (pipe_in >= 0) ::close(pipe_in);   // the child holds the pipe's input now
  if (r != 0) {
    end.start_errno = r;
  } else {
    int wstatus = 0;
    bool ended = false;
    if (copy.from >= 0) {
      ended = wait_copying(pid, start.timeout_seconds > 0 ? start.timeout_seconds * 1000L : 0, wstatus, copy);
    } else if (start.timeout_seconds > 0) {
      ended = wait_at_most(pid, start.timeout_seconds * 1000L, wstatus);
    } else {
      ended = wait_without_limit(pid, wstatus);
    }
    if (!ended && start.timeout_seconds > 0) {
      end.timed_out = true;
      stop_child(pid, wstatus);
      ended = true;
    }
    if (copy.from >= 0) {
      // What the child wrote before it ended, without waiting for anything
      // it left behind that still holds the pipe.
      ::fcntl(copy.from, F_SETFL, ::fcntl(copy.from, F_GETFL) | O_NONBLOCK);
      if (copy.open) copy.take(true);
      end.output_errno = copy.error;
    }
    if (ended) {
      const ProgramEnd ending = end_of(wstatus);
      end.status = ending.status;
      end.signalled = ending.signalled;
    }
  }

  if (copy.from >= 0) ::close(copy.from);
  for (std::size_t i = 0; i < IGNORED; ++i) ::sigaction(SIGNALS_IGNORED_WHILE_WAITING[i], &old_actions[i], nullptr);
  ::sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  return end;
}

RunningProgram start_in_background(const BackgroundStart& start) {
  RunningProgram running;
  ChildSetUp child(start.program, start.extra_fd);
  std::fflush(nullptr);
  sigset_t mask;
  ::sigprocmask(SIG_SETMASK, nullptr, &mask);
  posix_spawnattr_t attr;
  child_signals(attr, mask, start.own_group ? POSIX_SPAWN_SETPGROUP : 0);
  if (start.own_group) posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = 0;
  const int r = start.program.host_path.empty()
                    ? ENOENT
                    : posix_spawn(&pid, start.program.host_path.c_str(), child.actions(), &attr, child.argv(),
                                  child.envp());
  posix_spawnattr_destroy(&attr);
  if (r != 0) {
    running.start_errno = r;
    return running;
  }
  running.pid = pid;
  running.pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return running;
}

bool collect_end(RunningProgram& program, int timeout_ms) {
  if (program.ended || program.pid < 0) return true;
  int wstatus = 0;
  bool ended = false;
  if (timeout_ms < 0) {
    ended = wait_without_limit(program.pid, wstatus);
  } else if (timeout_ms == 0) {
    pid_t w = 0;
    do {
      w = ::waitpid(program.pid, &wstatus, WNOHANG);
    } while (w < 0 && errno == EINTR);
    ended = w == program.pid;
  } else {
    ended = wait_at_most(program.pid, timeout_ms, wstatus);
  }
  if (!ended) return false;
  program.ended = true;
  program.end = end_of(wstatus);
  return true;
}

void stop_program(RunningProgram& program, int grace_ms, bool group) {
  if (program.ended || program.pid < 0) return;
  if (group) ::kill(-program.pid, SIGTERM);
  ::kill(program.pid, SIGTERM);
  if (collect_end(program, grace_ms)) return;
  if (group) ::kill(-program.pid, SIGKILL);
  ::kill(program.pid, SIGKILL);
  collect_end(program, -1);
}

void release_program(RunningProgram& program) {
  if (program.pidfd >= 0) ::close(program.pidfd);
  program.pidfd = -1;
}

}  // namespace zolt
