#include "e2e/x_harness.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace zolt::e2e {
namespace {

pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& extra, const std::string& cwd,
            const std::string& log, bool own_group) {
  // The test's environment, each setting of extra in place of its namesake
  // (a name given twice would leave the first one in effect).
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& setting : extra) replaced = replaced || setting.rfind(name, 0) == 0;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  std::vector<char*> a, v;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
  v.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.empty() ? "/dev/null" : log.c_str(),
                                   O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (own_group) {
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, a[0], &actions, &attr, a.data(), v.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

void end_group(pid_t pid) {
  ::kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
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

XServer::XServer() {
  char pattern[] = "/tmp/zolt-x-XXXXXX";
  if (::mkdtemp(pattern)) folder_ = pattern;
  int fds[2];
  if (::pipe(fds) != 0) return;
  // The pipe's write end stays open in Xvfb only: it is given by number.
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server_ = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                  {}, "", "", true);
  ::close(fds[1]);
  std::string number;
  char c;
  while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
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
                     const std::string& log) {
  std::vector<std::string> full = {"DISPLAY=" + display_};
  full.insert(full.end(), env.begin(), env.end());
  const pid_t pid = spawn(argv, full, cwd, log, true);
  if (pid > 0) started_.push_back(pid);
  return pid;
}

int XServer::xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = spawn(argv, {"DISPLAY=" + display_}, "", "", false);
  int ws = 0;
  if (pid <= 0 || ::waitpid(pid, &ws, 0) != pid) return -1;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
}

std::optional<std::string> XServer::xdotool_output(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string path = folder_ + "/xdotool.out";
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  const pid_t pid = spawn(argv, {"DISPLAY=" + display_}, "", path, false);
  int ws = 0;
  if (pid <= 0 || ::waitpid(pid, &ws, 0) != pid || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) return std::nullopt;
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool XServer::screenshot(Shot& shot) {
  const std::string path = folder_ + "/shot.png";
  const pid_t pid = spawn({"import", "-window", "root", path}, {"DISPLAY=" + display_}, "", "", false);
  int ws = 0;
  if (pid <= 0 || ::waitpid(pid, &ws, 0) != pid || !WIFEXITED(ws) || WEXITSTATUS(ws) != 0) return false;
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

}  // namespace zolt::e2e
