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
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "generated/zoltrun_com.h"
#include "platform/console_io.h"
#include "platform/host_path_search.h"
#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"

namespace zolt {

namespace {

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

int run_dos_program(const Dos& dos, const DosProgram& program, SpawnIo io, int* output_error) {
  if (output_error != nullptr) *output_error = 0;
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
  // The emulator is started with the one starter's rules; a run that takes
  // longer than the time limit is stopped (SIGTERM, then SIGKILL).
  const ProgramEnd child = start_and_wait({*runner, plan->argv, plan->runner_env, child_io, settings.timeout_seconds});
  if (terminal) ::tcsetattr(io.in, TCSANOW, &saved);
  if (null_fd >= 0) ::close(null_fd);
  if (log_fd >= 0) ::close(log_fd);

  if (plan->capture_output) {
    if (auto output = read_bytes(w + "/OUTPUT.TXT")) {
      const int error = console_write(io.out, *output);
      if (error != 0 && output_error != nullptr) *output_error = error;
    }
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
