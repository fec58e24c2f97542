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

#include <string>
#include <thread>

#include "e2e/tmux_harness.h"
#include "e2e/x_harness.h"

namespace zolt::e2e {
namespace {

constexpr XCapture::Pixel GREEN{0, 255, 0};   // colour 12 (text colour 4), the current page's number

class XtermMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOLT_E2E_REQUIRE_X("xterm");
    ASSERT_TRUE(x_.ok()) << x_.diagnostics();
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
    const Environment env = {{"ZOLT_DRIVES", drives_},
                             {"HOME", temp_.path() + "/home"},
                             {"PATH", tools + ":" + (path ? path : "/usr/bin:/bin")},
                             {"ZOLT_KEYBOARD", "us"},
                             {"COLORTERM", "truecolor"}};
    ASSERT_GT(x_.start({"xterm", "-b", "0", "-w", "0", "-geometry", "80x25+0+0", "-fa", "Unifont", "-fs", "12",
                        "-T", "zolt-xterm", "-e", bin_dir() + "/ZOLT306", "C:\\ZOLT"},
                       env, temp_.path() + "/demo/c"),
              0);
    ASSERT_TRUE(x_.focus("^zolt-xterm$")) << x_.diagnostics();
    const auto [width, height] = x_.window_size();
    cell_w_ = width / 80;
    cell_h_ = height / 25;
    ASSERT_GT(cell_w_, 0);
    ASSERT_TRUE(x_.wait_capture([this](const XCapture& c) { return page_lit(c, 1); }, shot_))
        << "the menu did not show page 1\n" << x_.diagnostics();
  }

  std::string marker() const { return temp_.path() + "/editor-arguments"; }
  std::string host(const std::string& on_c) const { return temp_.path() + "/demo/c/" + on_c; }

  // The green pixels of the page number n on row 4 (two columns from
  // column 4n + 11).
  int page_green(const XCapture& c, int n) const {
    return c.count((4 * n + 10) * cell_w_, 3 * cell_h_, 2 * cell_w_, cell_h_, GREEN);
  }
  bool page_lit(const XCapture& c, int n) const { return page_green(c, n) > 0; }
  bool menu_shown(const XCapture& c) const {
    for (int n = 1; n <= 10; ++n)
      if (page_lit(c, n)) return true;
    return false;
  }

  static ino_t inode_of(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }

  TempDir temp_;
  XHarness x_;
  std::string drives_;
  int cell_w_ = 0, cell_h_ = 0;
  XCapture shot_;
};

TEST_F(XtermMenu, ShiftEscOpensTheCommandShell) {
  ASSERT_TRUE(x_.key("shift+Escape"));
  ASSERT_TRUE(x_.wait_capture([this](const XCapture& c) { return !menu_shown(c); }, shot_))
      << "the shell did not open\n" << x_.diagnostics();
  ASSERT_TRUE(x_.type("ECHO HELLO>C:\\OUT.TXT"));
  ASSERT_TRUE(x_.key("Return"));
  std::optional<std::string> out;
  for (int waited = 0; waited < 10000 && !(out = read_file(host("OUT.TXT"))); waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(out.value_or("(no file)"), "HELLO\r\n");
  ASSERT_TRUE(x_.type("EXIT"));
  ASSERT_TRUE(x_.key("Return"));
  EXPECT_TRUE(x_.wait_capture([this](const XCapture& c) { return page_lit(c, 1); }, shot_))
      << "the menu did not come back\n" << x_.diagnostics();
}

TEST_F(XtermMenu, ShiftBsOpensTheScreenModeDialogAndEscSavesTheSettings) {
  const std::string settings = host("ZOLT/ZOLT_SYS.CFG");
  const ino_t before = inode_of(settings);
  ASSERT_NE(before, 0u);
  const XCapture menu = shot_;
  ASSERT_TRUE(x_.key("shift+BackSpace"));
  // The dialog's frame over rows 7 to 13, columns 15 to 65.
  const int x0 = 14 * cell_w_, y0 = 6 * cell_h_, w = 51 * cell_w_, h = 7 * cell_h_;
  ASSERT_TRUE(x_.wait_capture(
      [&](const XCapture& c) {
        int changed = 0;
        for (int y = y0; y < y0 + h; y += 2)
          for (int x = x0; x < x0 + w; x += 2) changed += c.at(x, y) == menu.at(x, y) ? 0 : 1;
        return changed > w * h / 40;
      },
      shot_))
      << "the dialog did not open\n" << x_.diagnostics();
  ASSERT_TRUE(x_.key("Escape"));
  bool saved = false;
  for (int waited = 0; waited < 10000 && !saved; waited += 100) {
    saved = inode_of(settings) != before && inode_of(settings) != 0;   // replaced by the save
    if (!saved) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(saved) << x_.diagnostics();
  EXPECT_TRUE(x_.wait_capture([this](const XCapture& c) { return page_lit(c, 1); }, shot_));
}

TEST_F(XtermMenu, ShiftTwoTurnsToPageTwo) {
  EXPECT_FALSE(page_lit(shot_, 2));
  ASSERT_TRUE(x_.key("shift+2"));
  ASSERT_TRUE(x_.wait_capture([this](const XCapture& c) { return page_lit(c, 2); }, shot_))
      << "page 2 was not selected\n" << x_.diagnostics();
  EXPECT_FALSE(page_lit(shot_, 1));
}

TEST_F(XtermMenu, ShiftF1OpensTheWorkEditorWithTheAutoexec) {
  ASSERT_TRUE(x_.key("shift+F1"));
  std::optional<std::string> arguments;
  for (int waited = 0; waited < 15000 && !(arguments = read_file(marker())); waited += 100)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(arguments.has_value()) << "the work editor did not start\n" << x_.diagnostics();
  EXPECT_NE(arguments->find("/APPS/CLOCK/AUTOEXEC.CLK"), std::string::npos) << *arguments;
  // The launcher starts the menu again afterwards.
  EXPECT_TRUE(x_.wait_capture([this](const XCapture& c) { return page_lit(c, 1); }, shot_));
}

}  // namespace
}  // namespace zolt::e2e
