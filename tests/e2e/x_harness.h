// End-to-end harness for programs on a virtual X server: Xvfb on a display
// number it picks itself (-displayfd), programs started on it in process
// groups of their own (ended with the harness), keys through xdotool and
// screenshots of the whole screen through ImageMagick's import.
//
//   XServer x;
//   ASSERT_TRUE(x.ok());
//   const pid_t term = x.start({"xterm", "-ti", "vt340", "-e", "true"});
//   XServer::Shot shot;
//   ASSERT_TRUE(x.screenshot(shot));
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolt::e2e {

// True when Xvfb, xdotool and import are on the search path.
bool x_tools_available();

class XServer {
 public:
  XServer();
  ~XServer();   // ends every program started, then the server
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

  // Starts argv with DISPLAY set and the extra environment ("NAME=value", in
  // place of the test's own setting of NAME),
  // in cwd ("" = the current folder), output to log ("" = /dev/null).
  // Returns the pid (0: not started).
  pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
              const std::string& cwd = "", const std::string& log = "");

  // xdotool ARGS on this display; its exit status.
  int xdotool(const std::vector<std::string>& args);
  // The same, giving what it printed (nullopt when it failed), for the
  // queries: "search --name N", "getwindowgeometry --shell W".
  std::optional<std::string> xdotool_output(const std::vector<std::string>& args);

  // The whole screen, 8-bit RGB.
  struct Shot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgb;
    std::array<std::uint8_t, 3> at(int x, int y) const {
      const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
      return {rgb[i], rgb[i + 1], rgb[i + 2]};
    }
  };
  bool screenshot(Shot& shot);

 private:
  std::string display_;
  pid_t server_ = 0;
  std::vector<pid_t> started_;
  std::string folder_;
};

}  // namespace zolt::e2e
