// The demo in a real xterm on a virtual X server, keys typed with xdotool as
// a keyboard types them: the keys that xterm sends only with the key reports
// the menu asks for (modifyOtherKeys level 2) reach their screens.
//   SHIFT+ESC  the command shell: a typed ECHO line writes a file
//   SHIFT+BS   the screen mode dialog: ESC leaves it, and the settings are saved
//   SHIFT+2    page 2: its number turns green in a capture (xterm sends the
//              symbol, so ZOLT_KEYBOARD=us, the virtual server's layout)
//   SHIFT+F1   the first external command: the work editor with the AUTOEXEC
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/tmux_harness.h"
#include "e2e/x_harness.h"

namespace zolt::e2e {
namespace {

using Rgb = std::array<std::uint8_t, 3>;
constexpr Rgb GREEN{0, 255, 0};   // colour 12 (text colour 4), the current page's number

// The screen as xterm shows it: a capture of the whole virtual screen, with
// the window's place and cell size to find a cell.
struct Capture {
  XServer::Shot shot;
  int x0 = 0, y0 = 0, cell_w = 0, cell_h = 0;
  // Pixels of one colour in the cells from (row, col), cols wide.
  int count(int row, int col, int cols, int rows, Rgb colour) const {
    int n = 0;
    for (int y = y0 + (row - 1) * cell_h; y < y0 + (row - 1 + rows) * cell_h; ++y)
      for (int x = x0 + (col - 1) * cell_w; x < x0 + (col - 1 + cols) * cell_w; ++x)
        if (x < shot.width && y < shot.height && shot.at(x, y) == colour) ++n;
    return n;
  }
  Rgb at(int x, int y) const { return shot.at(x0 + x, y0 + y); }
};

class XtermMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_tools_available() || std::system("command -v xterm >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "Xvfb, xdotool, import or xterm missing";
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    drives_ = make_demo_drives(temp_.path() + "/demo");
    ASSERT_FALSE(drives_.empty());
    // The demo's work editor is vi from the host's search path: this one
    // writes down what it was given.
    const std::string tools = temp_.path() + "/tools";
    ASSERT_EQ(::mkdir(tools.c_str(), 0755), 0);
    ASSERT_TRUE(write_file(tools + "/vi", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " + marker() + "\n"));
    ASSERT_EQ(::chmod((tools + "/vi").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((temp_.path() + "/home").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    const std::vector<std::string> env = {"ZOLT_DRIVES=" + drives_, "HOME=" + temp_.path() + "/home",
                                          "PATH=" + tools + ":" + (path ? path : "/usr/bin:/bin"),
                                          "ZOLT_KEYBOARD=us", "COLORTERM=truecolor",
                                          "ZOLT_TERMINAL_GRAPHICS=cells"};
    ASSERT_GT(x_.start({"xterm", "-b", "0", "-w", "0", "-geometry", "80x25+0+0", "-fa", "Unifont", "-fs", "12",
                        "-T", "zolt-xterm", "-e", bin_dir() + "/ZOLT306", "C:\\ZOLT"},
                       env, temp_.path() + "/demo/c", temp_.path() + "/xterm.log"),
              0);
    ASSERT_EQ(x_.xdotool({"search", "--sync", "--onlyvisible", "--name", "^zolt-xterm$", "windowfocus", "--sync"}), 0);
    const auto geometry =
        x_.xdotool_output({"search", "--onlyvisible", "--name", "^zolt-xterm$", "getwindowgeometry", "--shell"});
    ASSERT_TRUE(geometry.has_value());
    std::stringstream lines(*geometry);
    std::string line;
    int width = 0, height = 0;
    while (std::getline(lines, line)) {
      const auto value = [&](const char* key) { return std::atoi(line.c_str() + std::strlen(key)); };
      if (line.rfind("X=", 0) == 0) x0_ = value("X=");
      if (line.rfind("Y=", 0) == 0) y0_ = value("Y=");
      if (line.rfind("WIDTH=", 0) == 0) width = value("WIDTH=");
      if (line.rfind("HEIGHT=", 0) == 0) height = value("HEIGHT=");
    }
    cell_w_ = width / 80;
    cell_h_ = height / 25;
    ASSERT_GT(cell_w_, 0) << *geometry;
    ASSERT_TRUE(wait_capture([this](const Capture& c) { return page_lit(c, 1); }))
        << "the menu did not show page 1\n" << read_file(temp_.path() + "/xterm.log").value_or("");
  }

  std::string marker() const { return temp_.path() + "/editor-arguments"; }
  std::string host(const std::string& on_c) const { return temp_.path() + "/demo/c/" + on_c; }

  bool key(const std::string& name) { return x_.xdotool({"key", "--clearmodifiers", "--delay", "60", name}) == 0; }
  bool type(const std::string& text) { return x_.xdotool({"type", "--delay", "40", text}) == 0; }

  bool capture(Capture& out) {
    out.x0 = x0_;
    out.y0 = y0_;
    out.cell_w = cell_w_;
    out.cell_h = cell_h_;
    return x_.screenshot(out.shot);
  }
  // Captures until the predicate holds (at most 15 s); the last one stays.
  template <typename Predicate>
  bool wait_capture(Predicate holds) {
    for (int waited = 0; waited < 15000; waited += 100) {
      if (capture(shot_) && holds(shot_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }

  // The green pixels of page number n on row 4 (two columns from column
  // 4n + 11).
  static bool page_lit(const Capture& c, int n) { return c.count(4, 4 * n + 11, 2, 1, GREEN) > 0; }
  static bool menu_shown(const Capture& c) {
    for (int n = 1; n <= 10; ++n)
      if (page_lit(c, n)) return true;
    return false;
  }

  static ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  TempDir temp_;
  XServer x_;
  std::string drives_;
  int x0_ = 0, y0_ = 0, cell_w_ = 0, cell_h_ = 0;
  Capture shot_;
};

TEST_F(XtermMenu, ShiftEscOpensTheCommandShell) {
  ASSERT_TRUE(key("shift+Escape"));
  ASSERT_TRUE(wait_capture([](const Capture& c) { return !menu_shown(c); })) << "the shell did not open";
  ASSERT_TRUE(type("ECHO HELLO>C:\\OUT.TXT"));
  ASSERT_TRUE(key("Return"));
  std::optional<std::string> out;
  for (int waited = 0; waited < 10000 && !(out = read_file(host("OUT.TXT"))); waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(out.value_or("(no file)"), "HELLO\r\n");
  ASSERT_TRUE(type("EXIT"));
  ASSERT_TRUE(key("Return"));
  EXPECT_TRUE(wait_capture([](const Capture& c) { return page_lit(c, 1); })) << "the menu did not come back";
}

TEST_F(XtermMenu, ShiftBsOpensTheScreenModeDialogAndEscSavesTheSettings) {
  const std::string settings = host("ZOLT/ZOLT_SYS.CFG");
  const ino_t before = inode_of(settings);
  ASSERT_NE(before, 0u);
  const Capture menu = shot_;
  ASSERT_TRUE(key("shift+BackSpace"));
  // The dialog's frame over rows 7 to 13, columns 15 to 65.
  const int x0 = 14 * cell_w_, y0 = 6 * cell_h_, w = 51 * cell_w_, h = 7 * cell_h_;
  ASSERT_TRUE(wait_capture([&](const Capture& c) {
    int changed = 0;
    for (int y = y0; y < y0 + h; y += 2)
      for (int x = x0; x < x0 + w; x += 2) changed += c.at(x, y) == menu.at(x, y) ? 0 : 1;
    return changed > w * h / 40;
  })) << "the dialog did not open";
  ASSERT_TRUE(key("Escape"));
  bool saved = false;
  for (int waited = 0; waited < 10000 && !saved; waited += 100) {
    saved = inode_of(settings) != before && inode_of(settings) != 0;   // replaced by the save
    if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(saved);
  EXPECT_TRUE(wait_capture([](const Capture& c) { return page_lit(c, 1); }));
}

TEST_F(XtermMenu, ShiftTwoTurnsToPageTwo) {
  EXPECT_FALSE(page_lit(shot_, 2));
  ASSERT_TRUE(key("shift+2"));
  ASSERT_TRUE(wait_capture([](const Capture& c) { return page_lit(c, 2); })) << "page 2 was not selected";
  EXPECT_FALSE(page_lit(shot_, 1));
}

TEST_F(XtermMenu, ShiftF1OpensTheWorkEditorWithTheAutoexec) {
  ASSERT_TRUE(key("shift+F1"));
  std::optional<std::string> arguments;
  for (int waited = 0; waited < 15000 && !(arguments = read_file(marker())); waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(arguments.has_value()) << "the work editor did not start";
  EXPECT_NE(arguments->find("/APPS/CLOCK/AUTOEXEC.CLK"), std::string::npos) << *arguments;
  // The launcher starts the menu again afterwards.
  EXPECT_TRUE(wait_capture([](const Capture& c) { return page_lit(c, 1); }));
}

}  // namespace
}  // namespace zolt::e2e
