#include "tools/host_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace zolt {

namespace {

// Puts fd at target in the child; a descriptor already in place keeps its
// close-on-exec flag cleared.
void place(int fd, int target) {
  if (fd == target) {
    int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0) ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC);
  } else {
    ::dup2(fd, target);
  }
}

}  // namespace

int spawn_and_wait(const std::string& host_path, const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& env_set, SpawnIo io,
                   int* start_errno) {
  if (start_errno != nullptr) *start_errno = 0;
  // Everything the child needs is built before the fork.
  std::vector<std::string> env_text;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : env_set) {
      if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
          entry[name.size()] == '=') {
        replaced = true;
        break;
      }
    }
    if (!replaced) env_text.push_back(std::move(entry));
  }
  for (const auto& [name, value] : env_set) env_text.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  if (args.empty()) args.push_back(host_path);
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    if (start_errno != nullptr) *start_errno = errno;
    return -1;
  }

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction old_int {}, old_quit {};
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(report[0]);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(SIGINT, &dfl, nullptr);
    ::sigaction(SIGQUIT, &dfl, nullptr);
    // Move the chosen descriptors out of the way first, so that placing one
    // never overwrites another that is still to be placed.
    int in = ::fcntl(io.in, F_DUPFD_CLOEXEC, 10);
    int out = ::fcntl(io.out, F_DUPFD_CLOEXEC, 10);
    int err = ::fcntl(io.err, F_DUPFD_CLOEXEC, 10);
    if (in >= 0) place(in, 0);
    if (out >= 0) place(out, 1);
    if (err >= 0) place(err, 2);
    ::execve(host_path.c_str(), argp.data(), envp.data());
    int e = errno;
    ssize_t ignored = ::write(report[1], &e, sizeof e);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int result = -1;
  if (pid < 0) {
    if (start_errno != nullptr) *start_errno = errno;
  } else {
    int child_errno = 0;
    ssize_t n = 0;
    do {
      n = ::read(report[0], &child_errno, sizeof child_errno);
    } while (n < 0 && errno == EINTR);
    int status = 0;
    pid_t w = 0;
    do {
      w = ::waitpid(pid, &status, 0);
    } while (w < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(sizeof child_errno)) {
      if (start_errno != nullptr) *start_errno = child_errno;
      result = -1;
    } else if (w == pid && WIFEXITED(status)) {
      result = WEXITSTATUS(status);
    } else if (w == pid && WIFSIGNALED(status)) {
      result = 128 + WTERMSIG(status);
    }
  }
  ::close(report[0]);
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

}  // namespace zolt
