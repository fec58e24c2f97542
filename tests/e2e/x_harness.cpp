#include "e2e/x_harness.h"

#include <errno.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern char** environ;

namespace zolt::e2e {
namespace {

enum class Group { same, own, new_session };

std::vector<std::string> environment_with(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra, const std::string& cwd,
            const std::string& log, Group group, int out_fd = -1) {
  const std::vector<std::string> env = environment_with(extra);
  std::vector<char*> a, v;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
  v.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, log.empty() ? "/dev/null" : log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (group == Group::own) {
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  } else if (group == Group::new_session) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, a[0], &actions, &attr, a.data(), v.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

// Ends the process group of pid, unless the test has already waited for it.
void end_group(pid_t pid) {
  ::kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    const pid_t w = ::waitpid(pid, nullptr, WNOHANG);
    if (w == pid || (w < 0 && errno == ECHILD)) return;
    ::usleep(20 * 1000);
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

bool on_path(const char* name) {
  const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace

bool x_tools_available() { return on_path("Xvfb") && on_path("xdotool") && on_path("import"); }

int wait_status(pid_t pid) {
  int ws = 0;
  pid_t w = 0;
  do {
    w = ::waitpid(pid, &ws, 0);
  } while (w < 0 && errno == EINTR);
  if (w != pid) return -1;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

int wait_status_for(pid_t pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 20) {
    int ws = 0;
    if (::waitpid(pid, &ws, WNOHANG) == pid) return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    ::usleep(20 * 1000);
  }
  return -1;
}

Ran run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra) {
  Ran r;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return r;
  const pid_t pid = spawn(argv, extra, "", "", Group::same, fds[1]);
  ::close(fds[1]);
  char buffer[65536];
  ssize_t n = 0;
  while (pid > 0 && (n = ::read(fds[0], buffer, sizeof buffer)) > 0) r.out.append(buffer, static_cast<std::size_t>(n));
  ::close(fds[0]);
  if (pid > 0) r.status = wait_status(pid);
  return r;
}

XServer::XServer(int width, int height, bool window_manager) {
  char pattern[] = "/tmp/zolt-x-XXXXXX";
  if (::mkdtemp(pattern)) folder_ = pattern;
  int fds[2];
  if (::pipe(fds) != 0) return;
  // The pipe's write end stays open in Xvfb only: it is given by number.
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                  {}, "", "", Group::own);
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (number.empty()) return;
  display_ = ":" + number;
  if (window_manager) {
    start({"openbox"});
    // The manager has taken the screen once it names itself on the root.
    for (int waited = 0; waited < 5000; waited += 50) {
      if (run_program({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, {"DISPLAY=" + display_}).out.find("window id") !=
          std::string::npos)
        break;
      ::usleep(50 * 1000);
    }
  }
}

XServer::~XServer() {
  for (auto it = started_.rbegin(); it != started_.rend(); ++it) end_group(*it);
  if (server_ > 0) end_group(server_);
  if (!folder_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
}

pid_t XServer::start(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& cwd,
                     const std::string& log, bool new_session) {
  std::vector<std::string> full;
  bool display_given = false;
  for (const std::string& e : env) display_given = display_given || e.rfind("DISPLAY=", 0) == 0;
  if (!display_given) full.push_back("DISPLAY=" + display_);
  full.insert(full.end(), env.begin(), env.end());
  const pid_t pid = spawn(argv, full, cwd, log, new_session ? Group::new_session : Group::own);
  if (pid > 0) started_.push_back(pid);
  return pid;
}

int XServer::xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_program(argv, {"DISPLAY=" + display_}).status;
}

std::optional<std::string> XServer::xdotool_output(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const Ran r = run_program(argv, {"DISPLAY=" + display_});
  if (r.status != 0) return std::nullopt;
  return r.out;
}

bool XServer::import(const std::vector<std::string>& args, Shot& shot) {
  const std::string path = folder_ + "/shot.png";
  std::vector<std::string> argv{"import", "-display", display_};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.push_back("png24:" + path);
  if (run_program(argv).status != 0) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_RGB;
  shot.width = static_cast<int>(image.width);
  shot.height = static_cast<int>(image.height);
  shot.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  const bool ok = png_image_finish_read(&image, nullptr, shot.rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool XServer::screenshot(Shot& shot) { return import({"-window", "root"}, shot); }

bool XServer::window_shot(const std::string& id, Shot& shot) { return import({"-window", id}, shot); }

std::string XServer::window_id(const std::string& name_pattern, int ms) {
  for (int waited = 0; waited <= ms; waited += 50) {
    const Ran r = run_program({"xdotool", "search", "--onlyvisible", "--name", name_pattern}, {"DISPLAY=" + display_});
    const std::string id = r.out.substr(0, r.out.find('\n'));
    if (!id.empty()) return id;
    ::usleep(50 * 1000);
  }
  return "";
}

std::pair<int, int> XServer::window_size(const std::string& id) {
  const Ran r = run_program({"xdotool", "getwindowgeometry", "--shell", id}, {"DISPLAY=" + display_});
  const auto value = [&r](const std::string& key) {
    const std::size_t at = r.out.find(key + "=");
    return at == std::string::npos ? 0 : std::atoi(r.out.c_str() + at + key.size() + 1);
  };
  return {value("WIDTH"), value("HEIGHT")};
}

}  // namespace zolt::e2e
