#include "e2e/tmux_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace zolt::e2e {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;          // exit status, -1 when it could not be run
  std::string out, err;
};

// Runs argv (looked up along PATH) with the environment env, collecting its
// standard output and error; its standard input is /dev/null.
Result run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  Result result;
  int out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) return result;
  if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    close(out_pipe[0]);
    close(out_pipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(out_pipe[1]);
  close(err_pipe[1]);
  if (rc != 0) {
    close(out_pipe[0]);
    close(err_pipe[0]);
    result.err = std::string("cannot start ") + argv[0] + ": " + std::strerror(rc);
    return result;
  }
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  int open_count = 2;
  while (open_count > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open_count;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) close(f.fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

std::string env_or(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v ? v : fallback;
}

std::string unique_suffix() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  std::ostringstream s;
  s << getpid() << '-' << counter++ << '-' << std::hex << (rd() & 0xFFFFFF);
  return s.str();
}

std::string strip_trailing_blanks(std::string_view text) {
  std::string out;
  std::istringstream in{std::string(text)};
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    if (!first) out += '\n';
    out += line;
    first = false;
  }
  return out;
}

// The host folder of the first entry of a ZOLT_DRIVES value.
std::string first_drive_folder(const std::string& drives) {
  std::string entry = drives.substr(0, drives.find(';'));
  auto eq = entry.find('=');
  if (eq == std::string::npos) return "";
  std::string folder = entry.substr(eq + 1);
  return folder.substr(0, folder.find(','));
}

}  // namespace

bool tmux_available() {
  static const bool found = [] {
    Result r = run({"tmux", "-V"}, {"PATH=" + env_or("PATH", "/usr/bin:/bin")});
    return r.status == 0;
  }();
  return found;
}

std::string utf8(std::u8string_view text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

std::string bin_dir() { return ZOLT_BIN_DIR; }
std::string source_dir() { return ZOLT_SOURCE_DIR; }

TempDir::TempDir() {
  std::string base = env_or("TMPDIR", "/tmp");
  std::string templ = base + "/zolt-e2e-XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data())) path_ = buffer.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  // The tests may have made files read-only; make everything writable first.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

std::string make_demo_drives(const std::string& folder) {
  Result r = run({bin_dir() + "/make_demo", folder}, {"PATH=" + env_or("PATH", "/usr/bin:/bin"),
                                                       "HOME=" + folder, "LANG=C.UTF-8"});
  if (r.status != 0) return "";
  return "C=" + folder + "/c;A=" + folder + "/a,fd";
}

std::optional<std::string> read_file(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& host_path, std::string_view bytes) {
  std::ofstream out(host_path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool file_exists(const std::string& host_path) {
  struct stat st{};
  return ::stat(host_path.c_str(), &st) == 0;
}

// ---------------------------------------------------------------------------

TmuxHarness::TmuxHarness() : socket_("zolt-e2e-" + unique_suffix()), target_("main") {}

TmuxHarness::~TmuxHarness() {
  if (!started_) return;
  // The socket file may stay behind when the server is killed: removed too.
  auto socket_path = tmux({"display-message", "-p", "#{socket_path}"});
  tmux({"kill-server"});
  if (socket_path) {
    while (!socket_path->empty() && socket_path->back() == '\n') socket_path->pop_back();
    if (socket_path->find("/" + socket_) != std::string::npos) ::unlink(socket_path->c_str());
  }
}

std::optional<std::string> TmuxHarness::tmux(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  // tmux gets a clean, UTF-8 environment: what the programs in the pane see
  // is set explicitly by start().
  std::vector<std::string> env = {"PATH=" + env_or("PATH", "/usr/bin:/bin"), "HOME=" + env_or("HOME", "/tmp"),
                                  "LANG=C.UTF-8", "LC_ALL=C.UTF-8", "TERM=xterm-256color"};
  if (const char* tmpdir = std::getenv("TMUX_TMPDIR")) env.push_back(std::string("TMUX_TMPDIR=") + tmpdir);
  Result r = run(argv, env);
  if (r.status != 0) {
    last_error_ = "tmux";
    for (const auto& a : args) last_error_ += " " + a;
    last_error_ += ": status " + std::to_string(r.status) + ": " + r.err;
    return std::nullopt;
  }
  return r.out;
}

bool TmuxHarness::start(const std::vector<std::string>& argv, const Environment& env, const std::string& cwd,
                        int width, int height) {
  if (argv.empty()) return false;
  std::vector<std::string> args = {
      "start-server", ";",
      "set-option", "-g", "exit-empty", "off", ";",
      "set-option", "-s", "escape-time", "10", ";",
      "set-option", "-s", "extended-keys", "always", ";",
      "set-option", "-g", "status", "off", ";",
      "set-option", "-g", "remain-on-exit", "on", ";",
      "set-option", "-g", "history-limit", "0", ";",
      "set-option", "-g", "default-terminal", "tmux-256color", ";",
      "new-session", "-d", "-s", target_, "-x", std::to_string(width), "-y", std::to_string(height)};
  if (!cwd.empty()) {
    args.push_back("-c");
    args.push_back(cwd);
  }
  // The pane's environment: the host's search path, a UTF-8 locale and the
  // test's own variables; nothing else of the test process leaks in.
  Environment full = {{"PATH", env_or("PATH", "/usr/bin:/bin")}, {"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"},
                      {"HOME", home_.path()}};
  for (const auto& kv : env) full.push_back(kv);
  for (const auto& [name, value] : full) {
    args.push_back("-e");
    args.push_back(name + "=" + value);
  }
  args.push_back("--");
  args.insert(args.end(), argv.begin(), argv.end());
  started_ = true;
  return tmux(args).has_value();
}

bool TmuxHarness::start_zolt(const std::string& drives, const std::vector<std::string>& args,
                             const Environment& env) {
  std::vector<std::string> argv = {bin_dir() + "/ZOLT306"};
  argv.insert(argv.end(), args.begin(), args.end());
  Environment full = {{"ZOLT_DRIVES", drives}};
  for (const auto& kv : env) full.push_back(kv);
  return start(argv, full, first_drive_folder(drives));
}

bool TmuxHarness::start_shell(const Environment& env, const std::string& cwd) {
  Environment full = {{"PS1", "$ "}, {"ENV", "/dev/null"}};
  for (const auto& kv : env) full.push_back(kv);
  if (!start({"/bin/sh", "-i"}, full, cwd)) return false;
  return wait_for("$");
}

bool TmuxHarness::send_key(std::string_view tmux_key) {
  return tmux({"send-keys", "-t", target_, std::string(tmux_key)}).has_value();
}

bool TmuxHarness::send_text(std::string_view utf8_text) {
  return tmux({"send-keys", "-t", target_, "-l", std::string(utf8_text)}).has_value();
}

bool TmuxHarness::send_bytes(std::string_view bytes) {
  std::vector<std::string> args = {"send-keys", "-t", target_, "-H"};
  char hex[3];
  for (unsigned char b : bytes) {
    std::snprintf(hex, sizeof hex, "%02x", b);
    args.push_back(hex);
  }
  return tmux(args).has_value();
}

bool TmuxHarness::type_line(std::string_view utf8_text) {
  return send_text(utf8_text) && send_key("Enter");
}

std::string TmuxHarness::screen() {
  auto out = tmux({"capture-pane", "-p", "-t", target_});
  return out ? strip_trailing_blanks(*out) : "";
}

std::vector<std::string> TmuxHarness::screen_lines() {
  auto out = tmux({"capture-pane", "-p", "-t", target_});
  std::vector<std::string> lines;
  if (!out) return lines;
  std::istringstream in(*out);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string TmuxHarness::screen_escaped() {
  auto out = tmux({"capture-pane", "-p", "-e", "-t", target_});
  return out ? *out : "";
}

bool TmuxHarness::wait_for(std::string_view text, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    if (screen().find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool TmuxHarness::wait_gone(std::string_view text, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    if (screen().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

bool TmuxHarness::wait_stable(int quiet_ms, int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::string last = screen_escaped();
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    std::string now = screen_escaped();
    if (now != last) {
      last = std::move(now);
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(quiet_ms)) {
      return true;
    }
  }
  return false;
}

std::optional<int> TmuxHarness::wait_exit(int timeout_ms) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  do {
    // "DEAD|STATUS|SIGNAL": the status or the signal appears once tmux has
    // collected the command's end.
    const std::string dead = pane_format("#{pane_dead}|#{pane_dead_status}|#{pane_dead_signal}");
    const auto bar1 = dead.find('|'), bar2 = dead.rfind('|');
    if (bar1 != std::string::npos && bar2 != bar1 && dead.substr(0, bar1) == "1") {
      const std::string status = dead.substr(bar1 + 1, bar2 - bar1 - 1), signal_number = dead.substr(bar2 + 1);
      if (!status.empty()) return std::atoi(status.c_str());
      if (!signal_number.empty()) return 128 + std::atoi(signal_number.c_str());
      // Dead but not collected: tmux built with libutempter can miss the
      // SIGCHLD of a pane that ends early (tmux issue 311) and leaves it a
      // zombie; a SIGCHLD to our own server makes it collect the status.
      const int server = std::atoi(pane_format("#{pid}").c_str());
      if (server > 0) ::kill(server, SIGCHLD);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

bool TmuxHarness::running() { return pane_format("#{pane_dead}") == "0"; }

int TmuxHarness::pane_pid() { return std::atoi(pane_format("#{pane_pid}").c_str()); }

bool TmuxHarness::signal(int signal_number) {
  int pid = pane_pid();
  return pid > 0 && ::kill(pid, signal_number) == 0;
}

int TmuxHarness::foreground_group() {
  const int pid = pane_pid();
  if (pid <= 0) return 0;
  // /proc/PID/stat: "pid (comm) state ppid pgrp session tty_nr tpgid ...";
  // comm may hold blanks, so the fields are counted after the last ')'.
  const auto stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return 0;
  const auto close = stat->rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream in(stat->substr(close + 1));
  std::string state;
  long ppid = 0, pgrp = 0, session = 0, tty = 0, tpgid = 0;
  in >> state >> ppid >> pgrp >> session >> tty >> tpgid;
  return tpgid > 0 ? static_cast<int>(tpgid) : 0;
}

bool TmuxHarness::signal_foreground(int signal_number) {
  const int group = foreground_group();
  return group > 0 && ::kill(-group, signal_number) == 0;
}

std::string TmuxHarness::pane_format(std::string_view format) {
  auto out = tmux({"display-message", "-p", "-t", target_, std::string(format)});
  if (!out) return "";
  while (!out->empty() && (out->back() == '\n' || out->back() == '\r')) out->pop_back();
  return *out;
}

bool TmuxHarness::resize(int width, int height) {
  return tmux({"resize-window", "-t", target_, "-x", std::to_string(width), "-y", std::to_string(height)})
      .has_value();
}

std::string TmuxHarness::diagnostics() {
  std::string d = "tmux socket " + socket_;
  if (!last_error_.empty()) d += "\nlast error: " + last_error_;
  d += "\nscreen:\n" + screen();
  return d;
}

}  // namespace zolt::e2e
