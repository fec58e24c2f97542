// The DOS session (see dos_runner.h): the work folder, the emulator as a
// child process in the sandbox, the requests to the helper, the waiting
// for their results with the time limit and Ctrl+C, and what comes back.
//
// The ERRORLEVEL comes back through a file: the helper ZOLTRUN.COM takes the
// program's return code from DOS (INT 21h 4Dh) and writes it in decimal to
// RESULT.TXT on the work drive; DOSBox's own exit status says nothing about
// the program. The runner learns of the result from inotify (the helper
// closes the file it wrote), so a finished program costs no polling here.
// Between requests the emulator's process group is stopped (SIGSTOP): a
// waiting emulator costs the host nothing, where DOSBox's own idle loop
// would wake a thousand times a second. A template runner without {conf}
// runs the program itself, once per DOS line, and its exit status is the
// ERRORLEVEL.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "generated/zoltrun_com.h"
#include "platform/console_io.h"
#include "platform/host_path_search.h"
#include "platform/interrupts.h"
#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"
#include "tools/dos_runner/work_folder.h"
#include "tools/dos_runner/driver_state.h"

namespace zolt {

namespace {

// How long the helper gets to leave when the session ends, and an emulator
// to end after SIGTERM, before it is killed.
constexpr int QUIT_WAIT_MS = 3000;
constexpr int STOP_GRACE_MS = 1000;
// How long bubblewrap may take to report the sandbox's child.
constexpr int SANDBOX_START_MS = 20000;
// The longest one poll waits where the kernel has no pidfd (the emulator's
// end is looked at this often) or inotify is missing (the result file).
constexpr int POLL_SLICE_MS = 200;
// BIOS timer ticks per second (1193180 / 65536).
constexpr double TICKS_PER_SECOND = 1193180.0 / 65536.0;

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

// Written beside the target and renamed over it, so that the helper reads
// either the old request or the new one, whole.
bool replace_bytes(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".NEW";
  return write_bytes(temp, bytes) && ::rename(temp.c_str(), path.c_str()) == 0;
}

long now_ms() {
  timespec ts {};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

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
    case 'I': return "open the program's standard input";
    case 'O': return "create the program's standard output";
    default: return "start the program";
  }
}

// The request's head: the mark, its number, the command, the clock (BIOS
// ticks since local midnight) and the date, so that DOS keeps the host's
// time although the emulator stood still in between.
std::string request_bytes(unsigned number, char command, const std::string& parameters) {
  std::string r = "ZR";
  r.push_back(static_cast<char>(number & 0xFF));
  r.push_back(static_cast<char>((number >> 8) & 0xFF));
  r.push_back(command);
  r.push_back('\0');
  const time_t now = ::time(nullptr);
  tm local {};
  std::uint32_t ticks = 0xFFFFFFFFu;
  unsigned year = 0, month = 0, day = 0;
  if (::localtime_r(&now, &local) != nullptr) {
    const long seconds = local.tm_hour * 3600L + local.tm_min * 60L + local.tm_sec;
    ticks = static_cast<std::uint32_t>(static_cast<double>(seconds) * TICKS_PER_SECOND);
    year = static_cast<unsigned>(local.tm_year + 1900);
    month = static_cast<unsigned>(local.tm_mon + 1);
    day = static_cast<unsigned>(local.tm_mday);
  }
  for (int i = 0; i < 4; ++i) r.push_back(static_cast<char>((ticks >> (8 * i)) & 0xFF));
  r.push_back(static_cast<char>(year & 0xFF));
  r.push_back(static_cast<char>((year >> 8) & 0xFF));
  r.push_back(static_cast<char>(day));
  r.push_back(static_cast<char>(month));
  return r + parameters;
}

// What is left of a regular file given as standard input, read with pread
// so that its reader's place in it stays (an interpreter that reads its
// lines from that file goes on where it was).
std::string rest_of_input(int fd) {
  std::string input;
  char buffer[65536];
  off_t at = ::lseek(fd, 0, SEEK_CUR);
  ssize_t n = 0;
  while (at >= 0 && (n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
    input.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  return input;
}

bool regular_file(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool same_file(int a, int b) {
  struct stat x {}, y {};
  return ::fstat(a, &x) == 0 && ::fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

// The process bubblewrap started in the sandbox, from its status line
// {"child-pid": N}; -1 when bubblewrap ended (or said nothing) first.
int sandbox_child(int status_fd) {
  std::string said;
  const long deadline = now_ms() + SANDBOX_START_MS;
  for (;;) {
    const std::size_t at = said.find("\"child-pid\"");
    if (at != std::string::npos && said.find('}', at) != std::string::npos) {
      const std::size_t colon = said.find(':', at);
      return colon == std::string::npos ? -1 : std::atoi(said.c_str() + colon + 1);
    }
    const long left = deadline - now_ms();
    if (left <= 0) return -1;
    pollfd p {status_fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) < 0 && errno != EINTR) return -1;
    char buffer[256];
    const ssize_t n = ::read(status_fd, buffer, sizeof buffer);
    if (n == 0) return -1;
    if (n > 0) said.append(buffer, static_cast<std::size_t>(n));
  }
}

// What bubblewrap says when it cannot make its sandbox here, from a start
// of nothing in the same kind of sandbox (for a runner whose standard error
// was ours, so that bubblewrap's own words went by).
std::string sandbox_probe(const std::string& bwrap) {
  char name[] = "/tmp/zolt-sandbox-probe-XXXXXX";
  const int fd = ::mkostemp(name, O_CLOEXEC);
  if (fd < 0) return "";
  ::unlink(name);
  ProgramStart probe{bwrap, {bwrap, "--unshare-all", "--ro-bind", "/", "/", "--", "/usr/bin/true"}, {}, {}};
  probe.io = {fd, fd, fd};
  start_and_wait(probe);
  std::string said;
  char buffer[512];
  ssize_t n = 0;
  off_t at = 0;
  while ((n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
    said.append(buffer, static_cast<std::size_t>(n));
    at += n;
  }
  ::close(fd);
  return said;
}

// The settings that need an emulator of their own when they change.
std::string emulator_key(const DosRunnerSettings& s) {
  std::string key = std::to_string(static_cast<int>(s.engine)) + (s.display ? "d" : "-") + (s.sandbox ? "s" : "-");
  for (const std::string& w : s.template_words) key += "\x1f" + w;
  for (const std::string& f : s.sandbox_read) key += "\x1e" + f;
  return key;
}

}  // namespace

struct DosSession::Emulator {
  WorkFolder work;
  RunningProgram process;
  bool started = false;
  bool sandboxed = false;
  int held_group = -1;     // the process group held still between requests
  bool held = false;
  int inotify = -1;
  // bubblewrap's status lines: kept open while it runs, as it writes the
  // child's end there too (and a closed pipe would end it by SIGPIPE).
  int sandbox_status = -1;
  unsigned number = 0;     // of the last request
  std::string key;
  std::vector<DosRunPlan::Mount> mounts;
  std::string log_path;

  Emulator() = default;
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;
  ~Emulator() {
    if (started && !process.ended) kill_now();
    if (inotify >= 0) ::close(inotify);
    if (sandbox_status >= 0) ::close(sandbox_status);
    release_program(process);
  }

  bool alive() const { return started && !process.ended; }
  void hold() {
    if (held_group > 0 && alive() && ::kill(-held_group, SIGSTOP) == 0) held = true;
  }
  void go_on() {
    if (held_group > 0 && held) ::kill(-held_group, SIGCONT);
    held = false;
  }
  // Ended at once: a program out of time, Ctrl+C, a lost emulator.
  void kill_now() {
    if (!started) return;
    if (held_group > 0 && !process.ended) ::kill(-held_group, SIGKILL);
    stop_program(process, STOP_GRACE_MS, true);
  }
};

namespace {

// How a wait for the helper's result ended.
enum class Waited { result, ended, interrupted, timed_out };

std::optional<DosResult> result_of(const std::string& result_path, unsigned number) {
  if (auto bytes = read_bytes(result_path)) {
    if (auto parsed = parse_dos_result(*bytes); parsed && parsed->number == number) return parsed;
  }
  return std::nullopt;
}

// Waits for the result of request number (inotify < 0: for the process's
// end only), the emulator's end, Ctrl+C, or the time limit.
Waited wait_for_result(RunningProgram& process, int inotify, const std::string& result_path, unsigned number,
                       int timeout_seconds, DosResult& result) {
  const long deadline = timeout_seconds > 0 ? now_ms() + timeout_seconds * 1000L : -1;
  bool look = inotify >= 0;   // at the result file: at the start, and after each event
  for (;;) {
    if (look) {
      if (auto found = result_of(result_path, number)) {
        result = *found;
        return Waited::result;
      }
      look = false;
    }
    if (collect_end(process, 0)) {
      // A result written just before the end still counts.
      if (auto found = inotify >= 0 ? result_of(result_path, number) : std::nullopt) {
        result = *found;
        return Waited::result;
      }
      return Waited::ended;
    }
    if (take_interrupt()) return Waited::interrupted;
    long wait = process.pidfd >= 0 ? 60000 : POLL_SLICE_MS;
    if (deadline >= 0) {
      const long left = deadline - now_ms();
      if (left <= 0) return Waited::timed_out;
      wait = std::min(wait, left);
    }
    pollfd fds[3] = {{inotify, POLLIN, 0}, {process.pidfd, POLLIN, 0}, {interrupt_fd(), POLLIN, 0}};
    ::poll(fds, 3, static_cast<int>(wait));
    if ((fds[0].revents & POLLIN) != 0) {
      alignas(inotify_event) char events[4096];
      while (::read(inotify, events, sizeof events) > 0) {
      }
      look = true;
    }
  }
}

// The folders a program left, named as our drives name them.
void carry_back(const DosResult& result, const std::vector<DosRunPlan::Mount>& mounts, DosRunOutcome& outcome) {
  bool current_known = false;
  for (const auto& [letter, below] : result.folders) {
    for (const DosRunPlan::Mount& m : mounts) {
      if (m.letter != letter) continue;
      if (auto names = host_names_of_dosbox_path(m.host_folder, below)) {
        outcome.folders.push_back(std::string(1, letter) + ":" + *names);
        if (letter == result.drive) current_known = true;
      }
    }
  }
  if (current_known) outcome.drive = result.drive - 'A';
}

// A driver record ("C:\MOUSE.COM /X") as the program it loads: a DOS
// program itself, or a .SYS driver through the loader ZOLT_DOS_DEVLOAD
// names; nullopt for anything else.
std::optional<DosProgram> driver_program(const Dos& dos, const std::string& record) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < record.size()) {
    const std::size_t blank = record.find(' ', at);
    const std::size_t end = blank == std::string::npos ? record.size() : blank;
    if (end > at) words.push_back(record.substr(at, end - at));
    at = end + 1;
  }
  if (words.empty()) return std::nullopt;
  auto resolved = dos.resolve(words[0]);
  if (!resolved || resolved->is_device) return std::nullopt;
  DosProgram program;
  if (is_dos_executable(resolved->host_path)) {
    program.host_path = resolved->host_path;
    program.word = words[0];
    program.raw_args.assign(words.begin() + 1, words.end());
  } else {
    const std::string loader = device_driver_loader();
    auto found = loader.empty() ? std::nullopt : dos.resolve(loader);
    if (!found || !is_dos_executable(found->host_path)) return std::nullopt;
    program.host_path = found->host_path;
    program.word = loader;
    program.raw_args = words;
  }
  program.args = program.raw_args;
  return program;
}

}  // namespace

DosSession::DosSession(SpawnIo console) : console_(console) {}

DosSession::~DosSession() { end(); }

bool DosSession::running() const { return emulator_ != nullptr && emulator_->alive(); }

void DosSession::end() {
  drivers_loaded_.clear();
  if (!emulator_) return;
  Emulator& e = *emulator_;
  if (e.alive()) {
    // The helper leaves, then DOSBox runs the EXIT after it.
    const unsigned number = e.number >= 0xFFFF ? 1 : e.number + 1;
    if (replace_bytes(e.work.path() + "/ZOLTRUN.PRM", request_bytes(number, 'Q', ""))) {
      e.go_on();
      if (!collect_end(e.process, QUIT_WAIT_MS)) e.kill_now();
    } else {
      e.kill_now();
    }
  }
  emulator_.reset();
}

// The drivers that ADDDRV recorded and this emulator has not run yet, each
// run once before the next program (their words go to the console).
void DosSession::load_drivers(const Dos& dos) {
  std::vector<std::string> records;
  if (read_driver_records(records) != driver_result::done) return;
  for (const std::string& record : records) {
    if (std::find(drivers_loaded_.begin(), drivers_loaded_.end(), record) != drivers_loaded_.end()) continue;
    drivers_loaded_.push_back(record);
    if (auto driver = driver_program(dos, record)) run_program(dos, *driver, console_);
  }
}

DosRunOutcome DosSession::run(const Dos& dos, const DosProgram& program, SpawnIo io) {
  std::vector<std::string> ignored;
  if (DosRunnerSettings::from_environment(ignored).runs_helper()) {
    // Started for the program, when none runs, so that the drivers come
    // into the same emulator.
    if (!running()) end();
    load_drivers(dos);
  }
  return run_program(dos, program, io);
}

DosRunOutcome DosSession::run_program(const Dos& dos, const DosProgram& program, SpawnIo io) {
  DosRunOutcome outcome;
  auto say = [&](const std::string& sjis) { console_write(io.err, sjis + "\r\n"); };

  std::vector<std::string> messages;
  const DosRunnerSettings settings = DosRunnerSettings::from_environment(messages);
  for (const std::string& m : messages) {
    if (std::find(said_.begin(), said_.end(), m) != said_.end()) continue;
    said_.push_back(m);
    say(m);
  }
  if (settings.engine == DosRunnerSettings::Engine::none) {
    say(program.word + " " + NEEDS_DOS_EMULATOR);
    return outcome;
  }
  const std::string runner_word = settings.engine == DosRunnerSettings::Engine::dosbox
                                      ? std::string("dosbox")
                                      : settings.template_words[0];
  const std::optional<std::string> runner = find_on_host_path(runner_word);
  if (!runner) {
    if (settings.engine == DosRunnerSettings::Engine::dosbox) {
      say(program.word + " " + NEEDS_DOS_EMULATOR);
    } else {
      say("Cannot execute " + sjis::from_host(runner_word) + " (ZOLT_DOS_RUNNER): not found");
    }
    return outcome;
  }
  std::optional<std::string> bwrap;
  if (settings.sandbox) {
    bwrap = find_on_host_path("bwrap");
    if (!bwrap) {
      say(program.word + " needs bubblewrap for the DOS sandbox: install bubblewrap, or set "
                         "ZOLT_DOS_SANDBOX=off to run DOS programs unconfined, at your own risk");
      return outcome;
    }
  }

  DosRunForm form;
  const bool input_regular = regular_file(io.in);
  form.output_file = !settings.display || !console_is_terminal(io.out);
  form.error_apart = form.output_file && !same_file(io.out, io.err);
  form.input_file = !settings.display || input_regular;
  form.screen = !settings.display && settings.engine == DosRunnerSettings::Engine::dosbox;
  const bool session = settings.runs_helper();
  const std::string key = emulator_key(settings);

  // The emulator to use: the running one, unless it was started for other
  // settings or other drives; else a new one.
  if (emulator_ && (!session || emulator_->key != key || !emulator_->alive())) end();
  if (!emulator_) emulator_ = std::make_unique<Emulator>();
  std::string error;
  std::optional<DosRunPlan> plan;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (emulator_->work.path().empty()) {
      say(program.word + ": no work folder for the DOS emulator (" + sjis::from_utf8_lossy(std::strerror(errno)) +
          ")");
      emulator_.reset();
      return outcome;
    }
    plan = plan_dos_run(dos, program, settings, emulator_->work.path(), form, error);
    if (!plan) {
      say(error);
      if (!emulator_->started) emulator_.reset();
      return outcome;
    }
    if (!emulator_->started || plan->mounts == emulator_->mounts) break;
    end();
    emulator_ = std::make_unique<Emulator>();
  }
  Emulator& e = *emulator_;
  const std::string w = e.work.path();
  if (!plan->environment_left_out.empty()) {
    std::string names;
    for (const std::string& n : plan->environment_left_out) names += " " + n;
    say("Out of environment space; not handed to " + program.word + ":" + names);
  }

  // The request's files; the first time also the helper and the emulator's
  // configuration.
  bool written = write_bytes(w + "/ENVIRON.DAT", plan->environment) &&
                 write_bytes(w + "/INPUT.TXT", plan->form.input_file && input_regular ? rest_of_input(io.in) : "");
  if (written && !e.started) {
    written = write_bytes(w + "/dosbox.conf", plan->config) &&
              write_bytes(w + "/ZOLTRUN.COM", std::string(reinterpret_cast<const char*>(ZOLTRUN_COM),
                                                          sizeof ZOLTRUN_COM)) &&
              write_bytes(w + "/OUTPUT.TXT", "") && write_bytes(w + "/ERROR.TXT", "") &&
              write_bytes(w + "/SCREEN.DAT", "") && write_bytes(w + "/RESULT.TXT", "") &&
              write_bytes(w + "/ZOLTRUN.PRM", request_bytes(0, 'R', ""));
  }
  const unsigned number = e.number >= 0xFFFF ? 1 : e.number + 1;
  if (written && session) written = replace_bytes(w + "/ZOLTRUN.PRM", request_bytes(number, 'R', plan->parameters));
  if (!written) {
    say(program.word + ": cannot write the DOS emulator's work folder " + sjis::from_host(w));
    end();
    return outcome;
  }
  e.number = number;

  if (!e.started) {
    if (const char* keep = std::getenv("ZOLT_DOS_KEEP"); keep != nullptr && *keep != '\0') {
      e.work.keep();
      say("DOS emulator work folder (kept): " + sjis::from_host(w));
    }
    e.key = key;
    e.mounts = plan->mounts;
    e.sandboxed = settings.sandbox;
    e.log_path = w + "/dosbox.log";
    if (session) {
      e.inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      if (e.inotify >= 0 && ::inotify_add_watch(e.inotify, w.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
        ::close(e.inotify);
        e.inotify = -1;
      }
    }
    // The helper's emulator writes its own messages to a log; a runner that
    // is the program gets our descriptors (it may work in the terminal).
    std::vector<std::string> argv = plan->argv;
    argv[0] = *runner;
    BackgroundStart start;
    int null_fd = -1, log_fd = -1, status[2] = {-1, -1};
    start.program.io = io;
    if (session) {
      null_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      log_fd = ::open(e.log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (null_fd >= 0) start.program.io.in = null_fd;
      if (log_fd >= 0) start.program.io.out = start.program.io.err = log_fd;
    }
    if (settings.sandbox) {
      if (::pipe2(status, O_CLOEXEC) != 0) status[0] = status[1] = -1;
      start.program.host_path = *bwrap;
      start.program.argv = sandbox_arguments(*bwrap, *plan, settings, sandbox_host(*runner), argv);
      start.extra_fd = status[1];
      start.own_group = true;
    } else {
      start.program.host_path = *runner;
      start.program.argv = argv;
      start.program.env_set = plan->runner_env;
      // The helper's emulator reads no terminal, and in a group of its own
      // it can be held still; a runner that is the program keeps the
      // terminal's own signals.
      start.own_group = session;
    }
    e.process = start_in_background(start);
    if (status[1] >= 0) ::close(status[1]);
    if (null_fd >= 0) ::close(null_fd);
    if (log_fd >= 0) ::close(log_fd);
    if (e.process.pid < 0) {
      if (status[0] >= 0) ::close(status[0]);
      say("Cannot execute " + sjis::from_host(start.program.host_path) + " (" +
          sjis::from_utf8_lossy(std::strerror(e.process.start_errno)) + ")");
      emulator_.reset();
      return outcome;
    }
    e.started = true;
    if (settings.sandbox) {
      e.sandbox_status = status[0];
      e.held_group = status[0] >= 0 ? sandbox_child(status[0]) : -1;
      if (e.held_group <= 0) {
        e.held_group = -1;
        collect_end(e.process, -1);
        const std::string said = session ? read_bytes(e.log_path).value_or("") : sandbox_probe(*bwrap);
        say(program.word + " " + sandbox_failure(said));
        emulator_.reset();
        return outcome;
      }
    } else if (session) {
      e.held_group = e.process.pid;
    }
  } else {
    e.go_on();
  }

  // The terminal as it was, taken back whatever a runner that is the
  // program did to it.
  termios saved {};
  const bool terminal = !session && ::isatty(io.in) == 1 && ::tcgetattr(io.in, &saved) == 0;
  DosResult result;
  const Waited waited =
      wait_for_result(e.process, session ? e.inotify : -1, w + "/RESULT.TXT", number, settings.timeout_seconds, result);
  if (terminal) ::tcsetattr(io.in, TCSANOW, &saved);
  if (waited == Waited::interrupted || waited == Waited::timed_out) e.kill_now();

  // What the program wrote, also when it was stopped half-way.
  if (plan->form.output_file && session) {
    const std::string output = read_bytes(w + "/OUTPUT.TXT").value_or("");
    const std::string errors = plan->form.error_apart ? read_bytes(w + "/ERROR.TXT").value_or("") : "";
    if (!output.empty()) outcome.output_error = console_write(io.out, output);
    if (!errors.empty()) console_write(io.err, errors);
    // A screen goes to the console, as the screen is not redirected on DOS.
    if (output.empty() && waited == Waited::result && result.screen) {
      const std::string screen = screen_text(read_bytes(w + "/SCREEN.DAT").value_or(""));
      if (!screen.empty()) console_write(console_.out, screen);
    }
  }
  // Keys typed while a program ran without a display were for nobody.
  if (!settings.display && session && ::isatty(console_.in) == 1) ::tcflush(console_.in, TCIFLUSH);

  switch (waited) {
    case Waited::interrupted:
      outcome.interrupted = true;
      say(program.word + ": ended by Ctrl+C");
      end();
      return outcome;
    case Waited::timed_out:
      say(program.word + ": stopped after " + std::to_string(settings.timeout_seconds) + " s (ZOLT_DOS_TIMEOUT)");
      end();
      return outcome;
    case Waited::ended: {
      const ProgramEnd end_of = e.process.end;
      int signal = end_of.signalled ? end_of.status - 128 : 0;
      // bubblewrap ends with 128 + N when its child was ended by signal N.
      if (e.sandboxed && !end_of.signalled && end_of.status > 128 && end_of.status < 128 + 65) {
        signal = end_of.status - 128;
      }
      if (!session) {
        if (signal == SIGINT) {
          outcome.interrupted = true;
          say(program.word + ": ended by Ctrl+C");
        } else if (signal != 0) {
          say(program.word + ": ended by signal " + std::to_string(signal));
        } else {
          outcome.errorlevel = end_of.status & 0xFF;
        }
        emulator_.reset();
        return outcome;
      }
      if (signal != 0) {
        say(program.word + ": ended by signal " + std::to_string(signal));
      } else {
        say(program.word + ": the DOS emulator ended (status " + std::to_string(end_of.status) +
            ") before the program did");
        console_write(io.err, log_tail(e.log_path));
      }
      emulator_.reset();
      drivers_loaded_.clear();
      return outcome;
    }
    case Waited::result:
      break;
  }

  // Held still until the next DOS line.
  e.hold();
  if (result.failed_step != 0) {
    say(program.word + ": the DOS emulator could not " + step_name(result.failed_step) + " (DOS error " +
        std::to_string(result.step_error) + ")");
    return outcome;
  }
  carry_back(result, e.mounts, outcome);
  outcome.errorlevel = result.code & 0xFF;
  return outcome;
}

}  // namespace zolt
