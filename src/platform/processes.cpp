// Starting programs: fork and exec with an argument vector (never through
// /bin/sh), the drive map in the child's environment, and waiting as
// system() does (SIGINT and SIGQUIT ignored by the waiting parent, default in
// the child, SIGCHLD held back meanwhile).
//
// Status: the program's exit status; 128 + the signal number when it was
// ended by a signal (the shells' convention); -1 when it could not be
// started at all. The child tells a failed exec apart from a program that
// exits 255 through a close-on-exec pipe: the pipe stays empty when the exec
// succeeded, and receives errno when it did not.
#include "platform/processes.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/dos.h"
#include "platform/frontend.h"
#include "platform/sjis.h"

extern char** environ;

namespace zolt {

namespace {

// The environment of this process with ZOLT_DRIVES set to value.
std::vector<std::string> child_environment(const std::string& drives) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    if (std::strncmp(*e, "ZOLT_DRIVES=", 12) == 0) continue;
    env.emplace_back(*e);
  }
  env.push_back("ZOLT_DRIVES=" + drives);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  out.reserve(strings.size() + 1);
  for (auto& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

int status_of(int wstatus) {
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) return 128 + WTERMSIG(wstatus);
  return -1;
}

// Everything between fork and exec; only async-signal-safe calls.
[[noreturn]] void exec_child(const char* path, char* const* argv, char* const* envp, int report_fd,
                             const sigset_t& old_mask) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGINT, &dfl, nullptr);
  sigaction(SIGQUIT, &dfl, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  execve(path, argv, envp);
  const int err = errno;
  ssize_t written = write(report_fd, &err, sizeof err);
  (void)written;
  _exit(127);
}

}  // namespace

HostProcesses::HostProcesses(Dos& dos, FrontEnd* front) : dos_(dos), front_(front) {}

int HostProcesses::run_program(const std::string& host_path, const std::vector<std::string>& args) {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> argv_strings;
  argv_strings.reserve(args.size() + 1);
  argv_strings.push_back(host_path);
  for (const auto& a : args) argv_strings.push_back(sjis::to_utf8(a));
  std::vector<std::string> env_strings = child_environment(dos_.drives().to_string());
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  if (front_) front_->leave_full_screen();
  std::fflush(nullptr);

  int result = -1;
  int report[2];
  if (pipe2(report, O_CLOEXEC) == 0) {
    struct sigaction ignore {}, old_int {}, old_quit {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &old_int);
    sigaction(SIGQUIT, &ignore, &old_quit);
    sigset_t chld, old_mask;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old_mask);

    const pid_t pid = fork();
    if (pid == 0) exec_child(host_path.c_str(), argv.data(), envp.data(), report[1], old_mask);
    close(report[1]);
    if (pid > 0) {
      int err = 0;
      ssize_t got;
      do {
        got = read(report[0], &err, sizeof err);
      } while (got < 0 && errno == EINTR);
      int wstatus = 0;
      pid_t waited;
      do {
        waited = waitpid(pid, &wstatus, 0);
      } while (waited < 0 && errno == EINTR);
      if (got <= 0 && waited == pid) result = status_of(wstatus);
    }
    close(report[0]);

    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGQUIT, &old_quit, nullptr);
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  }

  if (front_) front_->enter_full_screen();
  return result;
}

// An empty line starts the interpreter alone (interactive); anything else
// is handed over as "/C LINE".
int HostProcesses::run_command_line(const std::string& line) {
  const std::string interpreter = dos_.command_interpreter();
  if (line.empty()) return run_program(interpreter, {});
  return run_program(interpreter, {"/C", line});
}

int RecordingProcesses::run_program(const std::string& host_path, const std::vector<std::string>& args) {
  calls.push_back({host_path, args, ""});
  const Call call = calls.back();   // the callback may run more commands
  return on_call ? on_call(call) : status;
}

int RecordingProcesses::run_command_line(const std::string& line) {
  calls.push_back({"", {}, line});
  const Call call = calls.back();
  return on_call ? on_call(call) : status;
}

}  // namespace zolt
