// Starting programs: posix_spawn with an argument vector (never through
// /bin/sh), the drive map in the child's environment, and waiting as
// system() does (SIGINT and SIGQUIT ignored by the waiting parent, default in
// the child, SIGCHLD held back meanwhile). posix_spawn shares the parent's
// memory until the exec instead of copying it, which keeps the launcher's
// cycle short.
//
// Status: the program's exit status; 128 + the signal number when it was
// ended by a signal (the shells' convention); -1 when it could not be
// started at all (posix_spawn reports a failed exec itself, so a program
// that exits 255 is told apart from one that never ran).
#include "platform/processes.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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

}  // namespace

HostProcesses::HostProcesses(Dos& dos, FrontEnd* front) : dos_(dos), front_(front) {}

int HostProcesses::run_program(const std::string& host_path, const std::vector<std::string>& args) {
  // Everything the child needs is prepared before the start.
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
  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);
  sigset_t chld, old_mask;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &old_mask);

  // The child: SIGINT, SIGQUIT and SIGXFSZ back to their defaults, the signal mask
  // the parent had before it held SIGCHLD back.
  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) == 0) {
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    // Our own programs ignore SIGXFSZ themselves; anything else starts with
    // the usual default.
    sigaddset(&defaults, SIGXFSZ);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &old_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = 0;
    if (posix_spawn(&pid, host_path.c_str(), nullptr, &attr, argv.data(), envp.data()) == 0) {
      int wstatus = 0;
      pid_t waited;
      do {
        waited = waitpid(pid, &wstatus, 0);
      } while (waited < 0 && errno == EINTR);
      if (waited == pid) result = status_of(wstatus);
    }
    posix_spawnattr_destroy(&attr);
  }

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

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
