// End-to-end harness for programs on a virtual X server: Xvfb on a display
// number it picks itself (-displayfd), optionally with a window manager
// (openbox), programs started on it in process groups of their own (ended
// with the harness), keys through xdotool, screenshots of the whole screen
// or of one window through ImageMagick's import.
//
//   XServer x;
//   ASSERT_TRUE(x.ok());
//   const pid_t term = x.start({"xterm", "-ti", "vt340", "-e", "true"});
//   XServer::Shot shot;
//   ASSERT_TRUE(x.screenshot(shot));
#pragma once
// (No <chrono> here: see tmux_harness.h.)

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zolt::e2e {

// True when Xvfb, xdotool and import are on the search path.
bool x_tools_available();

// Waits for a child: its exit status, 128 + the signal that ended it, or -1
// when it is not a child. wait_status_for waits at most ms (-1 while it
// still runs).
int wait_status(pid_t pid);
int wait_status_for(pid_t pid, int ms);

// Runs a program to its end with the extra environment ("NAME=value", over
// this process's): its standard output and its status.
struct Ran {
  int status = -1;
  std::string out;
};
Ran run_program(const std::vector<std::string>& argv, const std::vector<std::string>& extra = {});

class XServer {
 public:
  explicit XServer(int width = 1280, int height = 1024, bool window_manager = false);
  ~XServer();   // ends every program started, then the server
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

  // Starts argv with DISPLAY set (unless env sets it) and the extra
  // environment ("NAME=value"),
  // in cwd ("" = the current folder), output to log ("" = /dev/null),
  // standard input /dev/null. With new_session in a session of its own, as
  // setsid starts it (no controlling terminal). Returns the pid (0: not
  // started).
  pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              const std::string& cwd = "", const std::string& log = "", bool new_session = false);

  // xdotool ARGS on this display; its exit status.
  int xdotool(const std::vector<std::string>& args);
  // The same, giving what it printed (nullopt when it failed), for the
  // queries: "search --name N", "getwindowgeometry --shell W".
  std::optional<std::string> xdotool_output(const std::vector<std::string>& args);

  // The whole screen, or one window, 8-bit RGB.
  struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<std::uint8_t, 3> at(int x, int y) const {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
      return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
  };
  bool screenshot(Shot& shot);
  bool window_shot(const std::string& id, Shot& shot);

  // The id of the first visible window whose name matches (waiting up to ms
  // for one); "" when none.
  std::string window_id(const std::string& name_pattern, int ms = 10000);
  // The window's size as xdotool reads it (0 x 0 when it cannot be read).
  std::pair<int, int> window_size(const std::string& id);

 private:
  bool import(const std::vector<std::string>& args, Shot& shot);

  std::string display_;
  pid_t server_ = 0;
  std::vector<pid_t> started_;
  std::string folder_;
};

}  // namespace zolt::e2e
