// End-to-end harness for programs under X: a virtual X server of its own
// (Xvfb -displayfd picks a free display, so harnesses never collide), the
// programs started on it, keys typed into the focused window with xdotool
// (XTEST, as a keyboard types them: what the terminal then sends is its own)
// and the screen captured with ImageMagick's import.
//
//   TEST(Xterm, ShiftTwoTurnsThePage) {
//     ZOLT_E2E_REQUIRE_X("xterm");
//     zolt::e2e::XHarness x;
//     ASSERT_TRUE(x.ok()) << x.diagnostics();
//     x.start({"xterm", "-T", "menu", "-e", "..."});
//     ASSERT_TRUE(x.focus("^menu$"));
//     x.key("shift+2");
//     zolt::e2e::XCapture shot;
//     ASSERT_TRUE(x.capture(shot));
//   }
//
// Everything it starts is ended when the harness goes away.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {

// True when Xvfb, xdotool, import and every program named are on the
// search path.
bool x_available(const std::vector<std::string>& programs = {});

// Skips the current test when the X tools (or the programs given) are missing.
#define ZOLT_E2E_REQUIRE_X(...)                                                              \
  do {                                                                                       \
    if (!::zolt::e2e::x_available({__VA_ARGS__})) GTEST_SKIP() << "Xvfb, xdotool or " #__VA_ARGS__ " missing"; \
  } while (0)

// A picture of the screen (or of a part of it): rows of RGB pixels.
struct XCapture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;   // width * height * 3
  struct Pixel {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
  };
  Pixel at(int x, int y) const;
  // How many pixels of the rectangle have that colour.
  int count(int x, int y, int w, int h, Pixel colour) const;
};

class XHarness {
 public:
  explicit XHarness(int width = 1600, int height = 1000);
  ~XHarness();
  XHarness(const XHarness&) = delete;
  XHarness& operator=(const XHarness&) = delete;

  bool ok() const { return !display_.empty(); }
  const std::string& display() const { return display_; }

  // Starts argv on the display (DISPLAY set, the test's environment plus
  // env) in folder cwd ("" = the current one); its output goes to the
  // harness's log. Returns its process id, 0 when it did not start.
  pid_t start(const std::vector<std::string>& argv, const Environment& env = {}, const std::string& cwd = "");
  // The exit status of a program started here, once it has ended (nullopt
  // while it runs, until timeout_ms).
  std::optional<int> wait_exit(pid_t pid, int timeout_ms = 15000);

  // Waits for a window whose name matches the pattern, gives it the focus
  // and keeps its id for capture_window; false on timeout.
  bool focus(const std::string& name_pattern, int timeout_ms = 15000);
  // The focused window's size in pixels.
  std::pair<int, int> window_size();
  // Keys as xdotool names them ("shift+Escape", "shift+2", "Return"), one
  // after the other, typed into the focused window.
  bool key(const std::string& keys);
  // Text typed character by character.
  bool type(const std::string& text);

  // The window found by focus, as it shows now.
  bool capture_window(XCapture& out);
  // Captures until the predicate holds; false on timeout.
  template <typename Predicate>
  bool wait_capture(Predicate holds, XCapture& out, int timeout_ms = 15000);

  // Runs a command with DISPLAY set and returns its standard output
  // (nullopt when it failed).
  std::optional<std::string> run(const std::vector<std::string>& argv);

  // The log of the programs and the last error, for a failed assertion.
  std::string diagnostics();

 private:
  TempDir work_;
  pid_t server_ = 0;
  std::string display_;
  std::string window_;
  std::vector<pid_t> started_;
  std::string last_error_;
};

template <typename Predicate>
bool XHarness::wait_capture(Predicate holds, XCapture& out, int timeout_ms) {
  for (int waited = 0; waited <= timeout_ms; waited += 100) {
    if (capture_window(out) && holds(out)) return true;
    ::usleep(100 * 1000);   // (no <chrono> in this header: see tmux_harness.h)
  }
  return false;
}

}  // namespace zolt::e2e
