// End-to-end harness for the window: a virtual X server of the test's own
// (Xvfb on a free display number, which it picks itself and writes to the
// pipe given with -displayfd), optionally with a window manager (openbox),
// programs started with that DISPLAY, keys typed with xdotool and the
// window's dots read with ImageMagick's import.
//
//   zolt::e2e::VirtualDisplay x(1280, 1024, /*window_manager=*/true);
//   ASSERT_TRUE(x.ok()) << "Xvfb did not start";
//   pid_t pid = zolt::e2e::start_program({bin + "/ZOLT306"}, {"DISPLAY=" + x.name()}, cwd, log);
//   std::string id = x.window_id("^ZOLT$");
//   x.xdotool({"key", "--window", id, "Return"});
#pragma once
// (No <chrono> here: see tmux_harness.h.)

#include <sys/types.h>

#include <string>
#include <vector>

namespace zolt::e2e {

// Starts a program with the environment of this process plus extra
// (NAME=VALUE entries that replace those of the same name), in folder cwd
// (unless empty), standard input /dev/null, standard output and error to log
// (unless empty). With new_session it starts in a session of its own, as
// setsid does: no controlling terminal. Its pid, or 0.
pid_t start_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                    const std::string& cwd = "", const std::string& log = "", bool new_session = false);
// Waits for the process: its exit status, 128 + the signal that ended it, or
// -1 when it is not a child.
int wait_status(pid_t pid);
// Waits at most ms: the status, or -1 while it still runs.
int wait_status_for(pid_t pid, int ms);
// Runs a program to its end with extra environment: its standard output and
// its status.
struct Ran {
  int status = -1;
  std::string out;
};
Ran run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {});

// A window's dots as import reads them.
struct Grab {
  int w = 0, h = 0;
  std::string rgb;   // w * h * 3 bytes
};

class VirtualDisplay {
 public:
  explicit VirtualDisplay(int width = 1280, int height = 1024, bool window_manager = false);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !name_.empty(); }
  const std::string& name() const { return name_; }   // ":N"
  // xdotool with this DISPLAY: its status (0 = done).
  int xdotool(const std::vector<std::string>& args) const;
  // The id of the first window whose name matches (waits up to ms for one);
  // "" when none.
  std::string window_id(const std::string& name_pattern, int ms = 10000) const;
  // The window's dots; w = 0 when they cannot be read.
  Grab grab(const std::string& id) const;
  // The window's size as xdotool sees it (0 x 0 when it cannot be read).
  std::pair<int, int> window_size(const std::string& id) const;

 private:
  pid_t server_ = 0, manager_ = 0;
  std::string name_;
};

}  // namespace zolt::e2e
