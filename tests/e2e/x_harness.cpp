#include "e2e/x_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace zolt::e2e {
namespace {

bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "/usr/local/bin:/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    if (::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The test's environment with the settings of extra in place of their
// namesakes.
std::vector<std::string> environment_with(const Environment& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : extra) replaced = replaced || entry.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  for (const auto& [name, value] : extra) env.push_back(name + "=" + value);
  return env;
}

// Starts argv with env in cwd, standard input /dev/null, standard output to
// out_fd (or the log when -1) and standard error to log.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
            const std::string& log, int out_fd = -1) {
  std::vector<char*> a, v;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
  v.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
  }
  // Its own process group, so that ending it ends what it started.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  pid_t pid = 0;
  if (posix_spawnp(&pid, a[0], &actions, &attributes, a.data(), v.data()) != 0) pid = 0;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int status_of(int ws) { return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws); }

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
bool read_ppm(const std::string& path, XCapture& out) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255 || width <= 0 || height <= 0)
    return false;
  in.get();   // the one blank after the header
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  if (!in.read(reinterpret_cast<char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()))) return false;
  out.width = width;
  out.height = height;
  out.rgb = std::move(rgb);
  return true;
}

}  // namespace

bool x_available(const std::vector<std::string>& programs) {
  for (const char* tool : {"Xvfb", "xdotool", "import"}) {
    if (!on_path(tool)) return false;
  }
  for (const auto& program : programs) {
    if (!on_path(program)) return false;
  }
  return true;
}

XCapture::Pixel XCapture::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return {};
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return Pixel{rgb[i], rgb[i + 1], rgb[i + 2]};
}

int XCapture::count(int x, int y, int w, int h, Pixel colour) const {
  int n = 0;
  for (int row = y; row < y + h; ++row)
    for (int col = x; col < x + w; ++col) n += at(col, row) == colour ? 1 : 0;
  return n;
}

XHarness::XHarness(int width, int height) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  const std::string log = work_.path() + "/log";
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                  environment_with({}), "", log);
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (server_ > 0 && !number.empty()) display_ = ":" + number;
  if (display_.empty()) last_error_ = "Xvfb did not start";
}

XHarness::~XHarness() {
  for (pid_t pid : started_) {
    ::kill(-pid, SIGTERM);
    int ws = 0;
    for (int waited = 0; waited < 2000 && ::waitpid(pid, &ws, WNOHANG) == 0; waited += 20)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ::kill(-pid, SIGKILL);
    ::waitpid(pid, &ws, WNOHANG);
  }
  if (server_ > 0) {
    ::kill(server_, SIGTERM);
    int ws = 0;
    ::waitpid(server_, &ws, 0);
  }
}

pid_t XHarness::start(const std::vector<std::string>& argv, const Environment& env, const std::string& cwd) {
  Environment all = env;
  all.emplace_back("DISPLAY", display_);
  const pid_t pid = spawn(argv, environment_with(all), cwd, work_.path() + "/log");
  if (pid > 0) {
    started_.push_back(pid);
  } else {
    last_error_ = "could not start " + argv.front();
  }
  return pid;
}

std::optional<int> XHarness::wait_exit(pid_t pid, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 20) {
    int ws = 0;
    if (::waitpid(pid, &ws, WNOHANG) == pid) {
      std::erase(started_, pid);
      return status_of(ws);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

std::optional<std::string> XHarness::run(const std::vector<std::string>& argv) {
  const std::string out_path = work_.path() + "/out";
  const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return std::nullopt;
  const pid_t pid = spawn(argv, environment_with({{"DISPLAY", display_}}), "", work_.path() + "/log", out);
  ::close(out);
  if (pid <= 0) {
    last_error_ = "could not run " + argv.front();
    return std::nullopt;
  }
  int ws = 0;
  if (::waitpid(pid, &ws, 0) != pid || status_of(ws) != 0) {
    last_error_ = argv.front() + " failed";
    return std::nullopt;
  }
  return read_file(out_path);
}

bool XHarness::focus(const std::string& name_pattern, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 100) {
    auto found = run({"xdotool", "search", "--onlyvisible", "--name", name_pattern});
    if (found && !found->empty()) {
      window_ = found->substr(0, found->find('\n'));
      if (run({"xdotool", "windowfocus", "--sync", window_})) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  last_error_ = "no window named " + name_pattern;
  return false;
}

std::pair<int, int> XHarness::window_size() {
  auto shell = run({"xdotool", "getwindowgeometry", "--shell", window_});
  int width = 0, height = 0;
  if (shell) {
    std::stringstream lines(*shell);
    std::string line;
    while (std::getline(lines, line)) {
      if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
      if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
    }
  }
  return {width, height};
}

bool XHarness::key(const std::string& keys) {
  return run({"xdotool", "key", "--clearmodifiers", "--delay", "60", keys}).has_value();
}

bool XHarness::type(const std::string& text) {
  return run({"xdotool", "type", "--delay", "40", text}).has_value();
}

bool XHarness::capture_window(XCapture& out) {
  if (window_.empty()) return false;
  const std::string path = work_.path() + "/capture.ppm";
  if (!run({"import", "-display", display_, "-window", window_, "-depth", "8", "ppm:" + path})) return false;
  return read_ppm(path, out);
}

std::string XHarness::diagnostics() {
  std::string out = "display " + display_ + ", window " + window_ + ": " + last_error_;
  if (auto log = read_file(work_.path() + "/log")) out += "\n--- log ---\n" + log->substr(0, 4000);
  return out;
}

}  // namespace zolt::e2e
