// The DOS runner's run: the work folder, the emulator as a child process
// with a time limit, and what comes back (see dos_runner.h).
//
// The ERRORLEVEL comes back through a file: the helper ZOLTRUN.COM takes the
// program's return code from DOS (INT 21h 4Dh) and writes it in decimal to
// RESULT.TXT on the work drive; DOSBox's own exit status says nothing about
// the program. A template runner that never runs the helper (an emulator
// that starts the program itself) passes the program's status as its own
// exit status instead.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "generated/zoltrun_com.h"
#include "platform/host_path_search.h"
#include "platform/sjis.h"
#include "tools/console_io.h"
#include "tools/dos_runner.h"

extern char** environ;

namespace zolt {

namespace {

// How long a stopped emulator gets to end before it is killed.
constexpr int TERMINATE_GRACE_MS = 2000;

bool write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

std::optional<std::string> read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

long now_ms() {
  timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

// Waits for the child for at most timeout_ms (< 0: without limit). True
// when it ended; its wait status is in status.
bool wait_for(pid_t pid, long timeout_ms, int& status) {
  const long deadline = timeout_ms < 0 ? -1 : now_ms() + timeout_ms;
  int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  for (;;) {
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    long left = deadline < 0 ? -1 : deadline - now_ms();
    if (deadline >= 0 && left <= 0) {
      if (pidfd >= 0) ::close(pidfd);
      return false;
    }
    if (pidfd >= 0) {
      pollfd p {pidfd, POLLIN, 0};
      ::poll(&p, 1, left < 0 ? -1 : static_cast<int>(left > 1000000 ? 1000000 : left));
    } else {
      // Kernels without pidfd: a short sleep between looks.
      timespec pause {0, 20 * 1000000L};
      ::nanosleep(&pause, nullptr);
    }
  }
  if (pidfd >= 0) ::close(pidfd);
  return true;
}

struct Child {
  int status = -1;        // exit status, 128 + signal, or -1 when not started
  int start_errno = 0;
  bool timed_out = false;
  bool signalled = false;  // ended by a signal (status is 128 + its number)
};

// Starts the runner with an argument vector (never a shell) and waits, with
// SIGINT and SIGQUIT ignored meanwhile as system() does.
Child run_child(const std::string& path, const std::vector<std::string>& argv,
                const std::vector<std::pair<std::string, std::string>>& env_set, SpawnIo io,
                int timeout_seconds) {
  Child child;
  std::vector<std::string> env_text;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : env_set) {
      if (entry.compare(0, name.size() + 1, name + "=") == 0) replaced = true;
    }
    if (!replaced) env_text.push_back(entry);
  }
  for (const auto& [name, value] : env_set) env_text.push_back(name + "=" + value);
  std::vector<char*> envp, args;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> argv_copy = argv;
  for (auto& a : argv_copy) args.push_back(a.data());
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Out of the way first, so that placing one never overwrites another.
  const int in = ::fcntl(io.in, F_DUPFD_CLOEXEC, 10);
  const int out = ::fcntl(io.out, F_DUPFD_CLOEXEC, 10);
  const int err = ::fcntl(io.err, F_DUPFD_CLOEXEC, 10);
  if (in >= 0) posix_spawn_file_actions_adddup2(&actions, in, 0);
  if (out >= 0) posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);

  struct sigaction ignore {}, old_int {}, old_quit {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &old_int);
  ::sigaction(SIGQUIT, &ignore, &old_quit);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  pid_t pid = 0;
  const int r = posix_spawn(&pid, path.c_str(), &actions, &attr, args.data(), envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  for (int fd : {in, out, err}) {
    if (fd >= 0) ::close(fd);
  }
  if (r != 0) {
    child.start_errno = r;
  } else {
    int wstatus = 0;
    if (!wait_for(pid, timeout_seconds > 0 ? timeout_seconds * 1000L : -1, wstatus)) {
      child.timed_out = true;
      ::kill(pid, SIGTERM);
      if (!wait_for(pid, TERMINATE_GRACE_MS, wstatus)) {
        ::kill(pid, SIGKILL);
        wait_for(pid, -1, wstatus);
      }
    }
    if (WIFEXITED(wstatus)) child.status = WEXITSTATUS(wstatus);
    if (WIFSIGNALED(wstatus)) {
      child.status = 128 + WTERMSIG(wstatus);
      child.signalled = true;
    }
  }
  ::sigaction(SIGINT, &old_int, nullptr);
  ::sigaction(SIGQUIT, &old_quit, nullptr);
  return child;
}

// The work folder, removed with everything in it when the run is over.
class WorkFolder {
 public:
  WorkFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/zolt-dos-XXXXXX";
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~WorkFolder() {
    if (path_.empty() || keep_) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::string& path() const { return path_; }
  void keep() { keep_ = true; }

 private:
  std::string path_;
  bool keep_ = false;
};

// The last lines of the emulator's log, for a run that went wrong.
std::string log_tail(const std::string& path) {
  auto bytes = read_bytes(path);
  if (!bytes || bytes->empty()) return "";
  std::vector<std::string> lines;
  std::string line;
  for (char c : *bytes) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::string out;
  for (std::size_t i = lines.size() > 4 ? lines.size() - 4 : 0; i < lines.size(); ++i) {
    out += "  " + sjis::from_host(lines[i]) + "\r\n";
  }
  return out;
}

const char* step_name(char step) {
  switch (step) {
    case 'D': return "change to the current drive";
    case 'F': return "change to the current folder";
    case 'E': return "hand over the environment";
    default: return "start the program";
  }
}

}  // namespace

int run_dos_program(const Dos& dos, const DosProgram& program, SpawnIo io) {
  auto say = [&](const std::string& sjis) { console_write(io.err, sjis + "\r\n"); };

  std::string error;
  const DosRunnerSettings settings = DosRunnerSettings::from_environment(error);
  if (!error.empty()) say(error);
  if (settings.engine == DosRunnerSettings::Engine::none) {
    say(program.word + " " + NEEDS_DOS_EMULATOR);
    return 1;
  }

  WorkFolder work;
  if (work.path().empty()) {
    say(program.word + ": no work folder for the DOS emulator (" +
        sjis::from_utf8_lossy(std::strerror(errno)) + ")");
    return 1;
  }
  if (const char* keep = std::getenv("ZOLT_DOS_KEEP"); keep != nullptr && *keep != '\0') {
    work.keep();
    say("DOS emulator work folder (kept): " + sjis::from_host(work.path()));
  }
  struct stat in_stat {};
  const bool input_from_file = ::fstat(io.in, &in_stat) == 0 && S_ISREG(in_stat.st_mode);
  const bool capture = !settings.display || !console_is_terminal(io.out);
  std::optional<DosRunPlan> plan =
      plan_dos_run(dos, program, settings, work.path(), capture, input_from_file, error);
  if (!plan) {
    say(error);
    return 1;
  }
  std::optional<std::string> runner = find_on_host_path(plan->argv[0]);
  if (!runner) {
    if (settings.engine == DosRunnerSettings::Engine::dosbox) {
      say(program.word + " " + NEEDS_DOS_EMULATOR);
    } else {
      say("Cannot execute " + sjis::from_host(plan->argv[0]) + " (ZOLT_DOS_RUNNER): not found");
    }
    return 1;
  }

  const std::string& w = work.path();
  bool written = write_bytes(w + "/dosbox.conf", plan->config) &&
                 write_bytes(w + "/ZOLTRUN.COM", std::string(reinterpret_cast<const char*>(ZOLTRUN_COM),
                                                             sizeof ZOLTRUN_COM)) &&
                 write_bytes(w + "/ZOLTRUN.PRM", plan->parameters) &&
                 write_bytes(w + "/ENVIRON.DAT", plan->environment);
  if (written && input_from_file) {
    // What is left of our redirected input, for the program's own. Read
    // with pread, so that our own place in it stays (an interpreter that
    // reads its lines from that file goes on where it was).
    std::string input;
    char buffer[65536];
    off_t at = ::lseek(io.in, 0, SEEK_CUR);
    ssize_t n = 0;
    while (at >= 0 && (n = ::pread(io.in, buffer, sizeof buffer, at)) > 0) {
      input.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    written = write_bytes(w + "/INPUT.TXT", input);
  }
  if (!written) {
    say(program.word + ": cannot write the DOS emulator's work folder " + sjis::from_host(w));
    return 1;
  }
  if (!plan->environment_left_out.empty()) {
    std::string names;
    for (const std::string& n : plan->environment_left_out) names += " " + n;
    say("Out of environment space; not handed to " + program.word + ":" + names);
  }

  // DOSBox writes its own messages to a log; a template runner gets our
  // descriptors (it may be an emulator that works in the terminal).
  SpawnIo child_io = io;
  int null_fd = -1, log_fd = -1;
  const std::string log_path = w + "/dosbox.log";
  if (settings.engine == DosRunnerSettings::Engine::dosbox) {
    null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    log_fd = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (null_fd >= 0) child_io.in = null_fd;
    if (log_fd >= 0) child_io.out = child_io.err = log_fd;
  }
  // The terminal as it was, taken back whatever the emulator did to it.
  termios saved {};
  const bool terminal = ::isatty(io.in) == 1 && ::tcgetattr(io.in, &saved) == 0;
  Child child = run_child(*runner, plan->argv, plan->runner_env, child_io, settings.timeout_seconds);
  if (terminal) ::tcsetattr(io.in, TCSANOW, &saved);
  if (null_fd >= 0) ::close(null_fd);
  if (log_fd >= 0) ::close(log_fd);

  if (plan->capture_output) {
    if (auto output = read_bytes(w + "/OUTPUT.TXT")) console_write(io.out, *output);
  }
  if (child.status < 0) {
    say("Cannot execute " + sjis::from_host(plan->argv[0]) + " (" +
        sjis::from_utf8_lossy(std::strerror(child.start_errno)) + ")");
    return 1;
  }
  if (child.timed_out) {
    say(program.word + " did not end within " + std::to_string(settings.timeout_seconds) +
        " seconds; the DOS emulator was stopped (ZOLT_DOS_TIMEOUT)");
    return 1;
  }
  std::optional<std::string> result = read_bytes(w + "/RESULT.TXT");
  if (result && !result->empty()) {
    const char first = (*result)[0];
    if (first >= '0' && first <= '9') return std::atoi(result->c_str()) & 0xFF;
    say(program.word + ": the DOS emulator could not " + step_name(first) + " (DOS error " +
        sjis::trim(result->substr(1, result->find_first_of("\r\n") - 1)) + ")");
    return 1;
  }
  if (child.signalled) {
    say(program.word + ": the DOS emulator was stopped (signal " + std::to_string(child.status - 128) + ")");
    return 1;
  }
  if (settings.engine == DosRunnerSettings::Engine::dosbox) {
    say(program.word + ": DOSBox ended without running the program (status " +
        std::to_string(child.status) + ")");
    console_write(io.err, log_tail(log_path));
    return 1;
  }
  return child.status & 0xFF;
}

}  // namespace zolt
