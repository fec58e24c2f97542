// The DOS emulator's sandbox, made by the operating system with bubblewrap
// (see dos_runner.h), so that what a DOS program reaches does not rest on
// the emulator keeping its own rules.
//
// Inside, the host's file system is gone but for: the system folders the
// emulator runs from (/usr and the links or folders /bin, /lib and the like
// beside it, the loader's cache and the time zone), all read-only; a
// private /tmp, /proc and /dev; the work folder; each drive folder the
// emulator mounts, at its own path (a write-protected floppy read-only),
// and nothing else of the user's. So a symbolic link inside a drive that
// points outside it leads nowhere, whatever the emulator does with links.
// There is no network (a namespace of its own with only a loopback), no
// way to the terminal (a new session, so no TIOCSTI), no capability (also
// when root starts it), and the environment is cleared but for what the
// runner sets. With a display, only its socket and its authority file go
// in.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"

namespace zolt {

namespace {

// The folders beside /usr that a merged /usr makes links into it, or that
// an older system keeps as folders of their own.
constexpr const char* ROOT_FOLDERS[] = {"/bin", "/sbin", "/lib", "/lib32", "/lib64", "/libx32"};

// Files of /etc the emulator reads: the loader's cache of libraries and
// the local time zone (DOS keeps local time).
constexpr const char* ETC_FILES[] = {"/etc/ld.so.cache", "/etc/localtime"};

bool under(const std::string& folder, const std::string& path) {
  return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                            path[folder.size()] == '/');
}

std::string env_or_empty(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? std::string(v) : std::string();
}

// The number of an X display on this machine (":1", ":1.0",
// "unix:1"); -1 for one reached over the network, which the sandbox has not.
int local_display_number(const std::string& display) {
  std::string rest = display;
  if (rest.rfind("unix:", 0) == 0) rest = rest.substr(4);
  if (rest.empty() || rest[0] != ':') return -1;
  char* end = nullptr;
  const long number = std::strtol(rest.c_str() + 1, &end, 10);
  if (end == rest.c_str() + 1 || (*end != '\0' && *end != '.') || number < 0) return -1;
  return static_cast<int>(number);
}

}  // namespace

SandboxHost sandbox_host(const std::string& runner_path) {
  SandboxHost host;
  host.display = env_or_empty("DISPLAY");
  if (!host.display.empty()) {
    std::string auth = env_or_empty("XAUTHORITY");
    if (auth.empty() && !env_or_empty("HOME").empty()) auth = env_or_empty("HOME") + "/.Xauthority";
    struct stat st {};
    if (!auth.empty() && ::stat(auth.c_str(), &st) == 0 && S_ISREG(st.st_mode)) host.xauthority = auth;
  }
  const std::string wayland = env_or_empty("WAYLAND_DISPLAY");
  if (!wayland.empty()) {
    host.wayland_socket = wayland[0] == '/' ? wayland : env_or_empty("XDG_RUNTIME_DIR") + "/" + wayland;
    if (host.wayland_socket[0] != '/') host.wayland_socket.clear();
  }
  host.runner_folder = std::filesystem::path(runner_path).parent_path().string();
  for (const char* folder : ROOT_FOLDERS) {
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(folder, ec);
    if (ec) continue;
    if (std::filesystem::is_symlink(status)) {
      host.root_links.push_back(std::string(folder) + "=" + std::filesystem::read_symlink(folder, ec).string());
    } else if (std::filesystem::is_directory(status)) {
      host.root_links.push_back(folder);
    }
  }
  return host;
}

std::vector<std::string> sandbox_arguments(const std::string& bwrap, const DosRunPlan& plan,
                                           const DosRunnerSettings& settings, const SandboxHost& host,
                                           const std::vector<std::string>& argv) {
  std::vector<std::string> a = {bwrap,       "--unshare-all", "--die-with-parent", "--new-session",
                                "--as-pid-1", "--cap-drop",    "ALL",               "--clearenv",
                                "--ro-bind",  "/usr",          "/usr"};
  auto add = [&a](std::initializer_list<std::string> words) { a.insert(a.end(), words); };
  for (const std::string& entry : host.root_links) {
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos) {
      add({"--ro-bind", entry, entry});
    } else {
      add({"--symlink", entry.substr(eq + 1), entry.substr(0, eq)});
    }
  }
  for (const char* file : ETC_FILES) add({"--ro-bind-try", file, file});
  add({"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});

  // The runner's own folder when it lies outside the system folders (a
  // template's emulator), then the folders named for it.
  if (!host.runner_folder.empty() && host.runner_folder != "/" && !under("/usr", host.runner_folder)) {
    add({"--ro-bind", host.runner_folder, host.runner_folder});
  }
  for (const std::string& folder : settings.sandbox_read) add({"--ro-bind-try", folder, folder});

  // The work folder and the drives, each at its own path; a folder inside
  // another comes after it, so that its own binding wins there.
  std::vector<std::pair<std::string, bool>> folders = {{plan.work_folder, false}};   // folder, read-only
  for (const DosRunPlan::Mount& m : plan.mounts) folders.push_back({m.host_folder, m.read_only});
  std::stable_sort(folders.begin(), folders.end(),
                   [](const auto& x, const auto& y) { return x.first.size() < y.first.size(); });
  for (const auto& [folder, read_only] : folders) add({read_only ? "--ro-bind" : "--bind", folder, folder});

  // The display: its socket and its authority file, nothing else.
  if (settings.display) {
    const int number = local_display_number(host.display);
    if (number >= 0) {
      const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
      add({"--ro-bind-try", socket, socket, "--setenv", "DISPLAY", host.display});
      if (!host.xauthority.empty()) {
        add({"--ro-bind", host.xauthority, host.xauthority, "--setenv", "XAUTHORITY", host.xauthority});
      }
    }
    if (!host.wayland_socket.empty()) {
      add({"--ro-bind-try", host.wayland_socket, host.wayland_socket, "--setenv", "WAYLAND_DISPLAY",
           host.wayland_socket});
    }
  }
  add({"--setenv", "PATH", "/usr/bin:/bin"});
  for (const auto& [name, value] : plan.runner_env) add({"--setenv", name, value});
  add({"--chdir", plan.work_folder, "--json-status-fd", "3", "--"});
  a.insert(a.end(), argv.begin(), argv.end());
  return a;
}

std::string sandbox_failure(const std::string& bwrap_output) {
  std::string said;
  for (char c : bwrap_output) {
    if (c == '\n') {
      if (!said.empty()) break;
      continue;
    }
    if (c != '\r') said.push_back(c);
  }
  if (said.rfind("bwrap: ", 0) == 0) said = said.substr(7);
  if (said.find("namespace") != std::string::npos || said.find("No permissions") != std::string::npos) {
    return "cannot run in the DOS sandbox: the kernel does not let bubblewrap make its namespaces (" +
           sjis::from_host(said) +
           "). Allow unprivileged user namespaces (sysctl kernel.unprivileged_userns_clone=1 and "
           "user.max_user_namespaces above 0), or set ZOLT_DOS_SANDBOX=off to run DOS programs "
           "unconfined, at your own risk";
  }
  return "cannot run in the DOS sandbox: bubblewrap failed (" + sjis::from_host(said) + ")";
}

}  // namespace zolt
