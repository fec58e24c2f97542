#include "e2e/x_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace zolt::e2e {
namespace {

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

pid_t start_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                    const std::string& cwd, const std::string& log, bool new_session) {
  const std::vector<std::string> env = environment_with(extra);
  std::vector<char*> a = pointers(argv), v = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!log.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (new_session) posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  if (posix_spawnp(&pid, a[0], &actions, &attr, a.data(), v.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

int wait_status(pid_t pid) {
  int ws = 0;
  if (::waitpid(pid, &ws, 0) != pid) return -1;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

int wait_status_for(pid_t pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    int ws = 0;
    if (::waitpid(pid, &ws, WNOHANG) == pid) return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    pause_ms(20);
  }
  return -1;
}

Ran run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
  Ran r;
  int fds[2];
  if (::pipe(fds) != 0) return r;
  const std::vector<std::string> env = environment_with(extra);
  std::vector<char*> a = pointers(argv), v = pointers(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  pid_t pid = 0;
  const bool started = posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), v.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  char buffer[4096];
  ssize_t n = 0;
  while (started && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) r.out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (started) r.status = wait_status(pid);
  return r;
}

VirtualDisplay::VirtualDisplay(int width, int height, bool window_manager) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  server_ = start_program({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                           std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                          {}, "", "/dev/null");
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return;
  name_ = ":" + number;
  if (window_manager) {
    manager_ = start_program({"openbox"}, {"DISPLAY=" + name_}, "", "/dev/null");
    // The manager has taken the screen once it names itself on the root.
    for (int waited = 0; waited < 5000; waited += 50) {
      if (run_program({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {"DISPLAY=" + name_}).out.find("window id") !=
          std::string::npos)
        break;
      pause_ms(50);
    }
  }
}

VirtualDisplay::~VirtualDisplay() {
  for (pid_t pid : {manager_, server_}) {
    if (pid > 0) {
      ::kill(pid, SIGTERM);
      wait_status(pid);
    }
  }
}

int VirtualDisplay::xdotool(const std::vector<std::string>& args) const {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, {"DISPLAY=" + name_}).status;
}

std::string VirtualDisplay::window_id(const std::string& name_pattern, int ms) const {
  for (int waited = 0; waited <= ms; waited += 50) {
    const Ran r = run_program({"xdotool", "search", "--onlyvisible", "--name", name_pattern}, {"DISPLAY=" + name_});
    const std::string id = r.out.substr(0, r.out.find('\n'));
    if (!id.empty()) return id;
    pause_ms(50);
  }
  return "";
}

Grab VirtualDisplay::grab(const std::string& id) const {
  Grab g;
  const Ran r = run_program({"import", "-display", name_, "-window", id, "-depth", "8", "ppm:-"});
  int max = 0, used = 0;
  if (r.status != 0 || std::sscanf(r.out.c_str(), "P6 %d %d %d%n", &g.w, &g.h, &max, &used) != 3 || max != 255) {
    g.w = g.h = 0;
    return g;
  }
  g.rgb = r.out.substr(static_cast<std::size_t>(used) + 1);
  if (g.rgb.size() != static_cast<std::size_t>(g.w) * g.h * 3) g.w = g.h = 0;
  return g;
}

std::pair<int, int> VirtualDisplay::window_size(const std::string& id) const {
  const Ran r = run_program({"xdotool", "getwindowgeometry", "--shell", id}, {"DISPLAY=" + name_});
  int w = 0, h = 0;
  const auto value = [&r](const std::string& key) {
    const std::size_t at = r.out.find(key + "=");
    return at == std::string::npos ? 0 : std::atoi(r.out.c_str() + at + key.size() + 1);
  };
  w = value("WIDTH");
  h = value("HEIGHT");
  return {w, h};
}

}  // namespace zolt::e2e
