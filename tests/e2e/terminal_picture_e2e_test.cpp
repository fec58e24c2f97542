// The picture in a real terminal that shows sixel images: xterm started as
// a VT340 on a virtual X server shows the demo's main screen dot for dot,
// the same picture the window writes as its snapshot, and again after the
// bands of a cursor step down and back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/tmux_harness.h"
#include "e2e/x_harness.h"
#include "platform/picture/compose.h"
#include "platform/picture/snapshot.h"

namespace zolt::e2e {
namespace {

using picture::Picture;

// The clock's box on the main screen (it shows the time of each start).
bool in_clock(int x, int y) { return x >= 440 && y >= 40 && y < 72; }

// Whether the screenshot shows the picture scaled by scale with its top left
// corner at (x0, y0); sixel keeps colours as percentages (within 2 levels).
bool shows_at(const XServer::Shot& shot, const Picture& p, int x0, int y0, int scale) {
  if (x0 + GRAPHIC_WIDTH * scale > shot.width || y0 + GRAPHIC_HEIGHT * scale > shot.height) return false;
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y) {
    for (int x = 0; x < GRAPHIC_WIDTH; ++x) {
      if (in_clock(x, y)) continue;
      const auto e = p.at(x, y);
      for (int dy = 0; dy < scale; ++dy)
        for (int dx = 0; dx < scale; ++dx) {
          const auto s = shot.at(x0 + x * scale + dx, y0 + y * scale + dy);
          for (int k = 0; k < 3; ++k)
            if (std::abs(int(s[k]) - int(e[k])) > 2) return false;
        }
    }
  }
  return true;
}

TEST(TerminalPictureE2e, XtermAsAVt340ShowsTheMainScreenDotForDot) {
  if (!x_tools_available() || std::system("command -v xterm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "Xvfb, xdotool, import or xterm is not installed";
  XServer x;
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  TempDir temp;
  const std::string drives = make_demo_drives(temp.path() + "/demo");
  ASSERT_FALSE(drives.empty());
  const std::string c = temp.path() + "/demo/c", home = temp.path() + "/demo/home";
  const std::vector<std::string> env = {"ZOLT_DRIVES=" + drives, "HOME=" + home, "TMPDIR=" + temp.path(),
                                        "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};

  // The window's snapshot of the same screen.
  const std::string snapshot = temp.path() + "/snapshot.png";
  std::vector<std::string> window_env = env;
  for (const char* e : {"ZOLT_DISPLAY=window", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"})
    window_env.push_back(e);
  window_env.push_back("ZOLT_SNAPSHOT=" + snapshot);
  {
    XServer window_server;   // a program of its own, ended when the snapshot is in
    ASSERT_TRUE(window_server.ok());
    ASSERT_GT(window_server.start({bin_dir() + "/ZOLT306", "C:\\ZOLT"}, window_env, c, temp.path() + "/window.log"), 0);
    Picture p;
    for (int i = 0; i < 750 && !picture::read_png(snapshot, p); ++i)
      ::usleep(20 * 1000);
  }
  Picture expected;
  ASSERT_TRUE(picture::read_png(snapshot, expected)) << "no snapshot from the window";

  // xterm draws no sixel row that begins below the top of its last text row
  // (see plan_graphics): 25 rows of 17 pixels hold the picture, 16 pixels
  // need a 26th row.
  struct Xterm {
    const char* what;
    std::vector<std::string> font;
    const char* geometry;
  };
  const Xterm xterms[] = {
      {"cells of 8 x 16 and a row to spare", {"-fn", "8x16"}, "80x26+0+0"},
      {"cells of 8 x 17 in 80 x 25", {"-fa", "DejaVu Sans Mono:pixelsize=13"}, "80x25+0+0"},
  };
  for (const Xterm& xterm : xterms) {
    SCOPED_TRACE(xterm.what);
    XServer x;
    ASSERT_TRUE(x.ok()) << "Xvfb did not start";
    std::vector<std::string> argv = {"xterm", "-ti", "vt340"};
    argv.insert(argv.end(), xterm.font.begin(), xterm.font.end());
    argv.insert(argv.end(), {"-geometry", xterm.geometry, "-e", bin_dir() + "/ZOLT306", "C:\\ZOLT"});
    ASSERT_GT(x.start(argv, env, c, temp.path() + "/xterm.log"), 0);
    bool shown = false;
    XServer::Shot shot;
    int x0 = 0, y0 = 0;
    for (int attempt = 0; attempt < 50 && !shown; ++attempt) {
      ::usleep(200 * 1000);
      if (!x.screenshot(shot)) continue;
      for (y0 = 0; y0 <= 24 && !shown; ++y0)
        for (x0 = 0; x0 <= 8 && !shown; ++x0) shown = shows_at(shot, expected, x0, y0, 1);
    }
    ASSERT_TRUE(shown) << "the xterm window does not show the snapshot's picture";
    --x0;
    --y0;
    // The bands of a cursor step down and back drawn over it: the picture
    // is the snapshot's again.
    ASSERT_EQ(x.xdotool({"search", "--sync", "--class", "xterm", "windowfocus", "--sync"}), 0);
    ASSERT_EQ(x.xdotool({"key", "Down"}), 0);
    bool moved = false;
    for (int attempt = 0; attempt < 25 && !moved; ++attempt) {
      ::usleep(200 * 1000);
      moved = x.screenshot(shot) && !shows_at(shot, expected, x0, y0, 1);
    }
    ASSERT_TRUE(moved) << "the cursor step does not show";
    ASSERT_EQ(x.xdotool({"key", "Up"}), 0);
    bool back = false;
    for (int attempt = 0; attempt < 25 && !back; ++attempt) {
      ::usleep(200 * 1000);
      back = x.screenshot(shot) && shows_at(shot, expected, x0, y0, 1);
    }
    EXPECT_TRUE(back) << "after the steps the xterm window does not show the snapshot's picture";
  }
}

}  // namespace
}  // namespace zolt::e2e
