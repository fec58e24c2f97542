// The window on a virtual X server (Xvfb), keys typed with xdotool, the real
// programs on the demo drives: the picture dot for dot, one window for the
// whole session with the outside programs inside it when there is no
// terminal, every key once, and the honest failures.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"
#include "e2e/x_harness.h"
#include "platform/picture/compose.h"
#include "platform/window/console_terminal.h"
#include "platform/picture/fonts.h"
#include "platform/picture/snapshot.h"

namespace zolt::e2e {
namespace {

namespace fs = std::filesystem;
using picture::Picture;

bool wait_for_picture(const std::string& path, const Picture* previous, Picture& out, int ms = 15000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (picture::read_png(path, out) && (!previous || out.rgb != previous->rgb)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

picture::Fonts& fonts() {
  static std::unique_ptr<picture::Fonts> f = [] {
    std::string error;
    auto opened = picture::Fonts::open(picture::find_font_files(), error);
    if (!opened) ADD_FAILURE() << error;
    return opened;
  }();
  return *f;
}

// The dots of a text as the window's console draws it on its first row
// (UTF-8 in), so that a snapshot's rows can be looked for it.
Picture console_line(const std::string& utf8) {
  window::ConsoleEmulator emulator([](std::string_view) {});
  emulator.write(utf8 + "\r\n");
  window::Frame frame;
  emulator.draw(frame);
  return picture::compose_picture(frame, fonts(), false);
}

// The first text row (1-25) of the picture that begins with the text, else 0.
int row_showing(const Picture& picture, const std::string& utf8) {
  const Picture line = console_line(utf8);
  int cells = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) cells += (static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80;
  const int width = std::min(640, cells * 8);
  for (int row = 1; row <= 25; ++row) {
    bool same = true;
    for (int y = 0; y < 16 && same; ++y)
      for (int x = 0; x < width && same; ++x) same = picture.at(x, (row - 1) * 16 + y) == line.at(x, y);
    if (same) return row;
  }
  return 0;
}

// Waits for a snapshot that shows the text on some row.
bool wait_for_text(const std::string& shot, const std::string& utf8, Picture& out, int ms = 15000) {
  for (int waited = 0; waited < ms; waited += 30) {
    if (picture::read_png(shot, out) && row_showing(out, utf8) > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

// Rows first-last (1-25) of two pictures are the same dots.
bool same_rows(const Picture& a, const Picture& b, int first, int last) {
  for (int y = (first - 1) * 16; y < last * 16; ++y)
    for (int x = 0; x < 640; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// Waits for a snapshot whose title rows are those of the main screen.
bool wait_for_menu(const std::string& shot, const Picture& main_screen, Picture& out, int ms = 15000) {
  for (int waited = 0; waited < ms; waited += 30) {
    if (picture::read_png(shot, out) && same_rows(out, main_screen, 1, 3)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  return false;
}

// A session of ZOLT306 on the demo drives in the window of a virtual X
// server, started as from a desktop: no terminal (a session of its own,
// standard input /dev/null).
class WindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(x_.ok()) << "Xvfb did not start";
    drives_ = make_demo_drives(temp_.path() + "/demo");
    ASSERT_FALSE(drives_.empty());
    c_ = temp_.path() + "/demo/c";
    shot_ = temp_.path() + "/shot.png";
    log_ = temp_.path() + "/log";
  }
  void TearDown() override {
    if (pid_ > 0 && wait_status_for(pid_, 0) < 0) {
      ::kill(pid_, SIGTERM);
      wait_status_for(pid_, 5000);
    }
  }
  std::vector<std::string> environment() const {
    return {"DISPLAY=" + x_.display(), "ZOLT_DISPLAY=window", "SDL_AUDIODRIVER=dummy", "ZOLT_SNAPSHOT=" + shot_,
            "ZOLT_DRIVES=" + drives_, "HOME=" + temp_.path() + "/demo/home", "TMPDIR=" + temp_.path(),
            "LANG=C.UTF-8", "ZOLT_WINDOW=", "ZOLT_WINDOW_CONSOLE="};
  }
  void start(const std::string& settings = "C:\\ZOLT") {
    pid_ = x_.start({bin_dir() + "/ZOLT306", settings}, environment(), c_, log_, true);
    ASSERT_GT(pid_, 0);
  }
  std::string log() const { return read_file(log_).value_or(""); }
  int key(const std::vector<std::string>& keys) {
    std::vector<std::string> args{"key", "--delay", "120"};
    args.insert(args.end(), keys.begin(), keys.end());
    const int r = x_.xdotool(args);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return r;
  }
  int type(const std::string& text) {
    const int r = x_.xdotool({"type", "--delay", "120", text});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    return r;
  }

  XServer x_{1280, 1024, true};
  TempDir temp_;
  std::string drives_, c_, shot_, log_;
  pid_t pid_ = 0;
};

TEST_F(WindowSession, TheDemoInTheWindowIsThePictureDotForDotAndQuits) {
  start();
  Picture first, moved, confirm;
  ASSERT_TRUE(wait_for_picture(shot_, nullptr, first)) << "no picture; log: " << log();
  const std::string id = x_.window_id("^ZOLT$");
  ASSERT_FALSE(id.empty());
  // 1280 x 1024 leaves room for 640 x 400 once.
  XServer::Shot shown;
  ASSERT_TRUE(x_.window_shot(id, shown));
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 400);
  int differing = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) {
      if (y >= 48 && y < 64 && x >= 448 && x < 600) continue;   // the clock may have ticked
      const std::size_t i = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
      const auto want = first.at(x, y);
      differing += static_cast<std::uint8_t>(shown.rgb[i]) != want[0] ||
                   static_cast<std::uint8_t>(shown.rgb[i + 1]) != want[1] ||
                   static_cast<std::uint8_t>(shown.rgb[i + 2]) != want[2];
    }
  EXPECT_EQ(differing, 0);

  // DOWN: the cursor bar leaves row 1 (text row 6) for row 2 (text row 8).
  ASSERT_EQ(key({"Down"}), 0);
  ASSERT_TRUE(wait_for_picture(shot_, &first, moved));
  EXPECT_EQ(moved.at(318, 88), first.at(318, 120));
  EXPECT_EQ(moved.at(318, 120), first.at(318, 88));
  ASSERT_EQ(key({"Escape"}), 0);
  ASSERT_TRUE(wait_for_picture(shot_, &moved, confirm));
  EXPECT_EQ(confirm.at(145, 118), (std::array<std::uint8_t, 3>{255, 255, 255}));
  ASSERT_EQ(key({"Return"}), 0);
  EXPECT_EQ(wait_status_for(pid_, 10000), 0) << log();
}

// Without a terminal the hand-over batch, the command shell and the editor
// run in the window; the window is the same X window all the while and
// stays full screen.
TEST_F(WindowSession, OutsideProgramsRunInTheOneWindowOfTheSession) {
  start();
  Picture main_screen, p;
  ASSERT_TRUE(wait_for_picture(shot_, nullptr, main_screen)) << log();
  const std::string id = x_.window_id("^ZOLT$");
  ASSERT_FALSE(id.empty());
  ASSERT_EQ(key({"F11"}), 0);
  for (int waited = 0; waited < 5000 && x_.window_size(id) != std::pair{1280, 1024}; waited += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(x_.window_size(id), (std::pair{1280, 1024})) << "F11 did not make it full screen";

  // Entry 1 is a batch: its text in the window, then the menu again.
  ASSERT_EQ(key({"Return"}), 0);
  ASSERT_TRUE(wait_for_text(shot_, utf8(u8"日付と時刻を表示します。"), p)) << log();
  EXPECT_EQ(row_showing(p, utf8(u8"日付と時刻を表示します。")), 1);
  ASSERT_TRUE(wait_for_menu(shot_, main_screen, p)) << log();
  EXPECT_EQ(x_.window_id("^ZOLT$"), id) << "a new window after the launch";
  EXPECT_EQ(x_.window_size(id), (std::pair{1280, 1024})) << "full screen lost after the launch";

  // SHIFT+ESC: the command shell.
  ASSERT_EQ(key({"shift+Escape"}), 0);
  ASSERT_TRUE(wait_for_text(shot_, "C:\\>", p)) << log();
  ASSERT_EQ(type("ECHO HI"), 0);
  ASSERT_EQ(key({"Return"}), 0);
  ASSERT_TRUE(wait_for_text(shot_, "HI", p)) << log();
  EXPECT_GT(row_showing(p, "HI"), row_showing(p, "C:\\>ECHO HI"));
  ASSERT_EQ(type("EXIT"), 0);
  ASSERT_EQ(key({"Return"}), 0);
  ASSERT_TRUE(wait_for_menu(shot_, main_screen, p)) << log();

  // SHIFT+F1: the work editor (vi) on the entry's start-up file; :q leaves.
  ASSERT_EQ(key({"shift+F1"}), 0);
  ASSERT_TRUE(wait_for_text(shot_, "sleep 2", p)) << log();
  ASSERT_EQ(type(":q"), 0);
  ASSERT_EQ(key({"Return"}), 0);
  ASSERT_TRUE(wait_for_menu(shot_, main_screen, p)) << log();

  EXPECT_EQ(x_.window_id("^ZOLT$"), id);
  ASSERT_EQ(key({"Escape"}), 0);
  ASSERT_EQ(key({"Return"}), 0);
  EXPECT_EQ(wait_status_for(pid_, 10000), 0) << log();
}

// Keys typed with xdotool arrive once: "vim" in the work editor's field.
TEST_F(WindowSession, VimTypedIntoTheEnvironmentSettingsIsSavedAsVim) {
  start();
  Picture p;
  ASSERT_TRUE(wait_for_picture(shot_, nullptr, p)) << log();
  ASSERT_EQ(key({"Tab", "End"}), 0);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(key({"BackSpace"}), 0);
  ASSERT_EQ(type("vim"), 0);
  ASSERT_EQ(key({"Up", "Return"}), 0);
  ASSERT_EQ(key({"Escape", "Return"}), 0);
  ASSERT_EQ(wait_status_for(pid_, 10000), 0) << log();
  const std::string settings = read_file(c_ + "/ZOLT/ZOLT_SYS.CFG").value_or("");
  EXPECT_EQ(settings.substr(0, settings.find_first_of("\r\n")), "vim");
}

// The refusal sound with SDL's own choice of sound driver: where there is
// no sound device (CI, a headless machine) the sound library's own messages
// stay off the session's output and the silence is said once; where there is
// one, nothing is said at all.
TEST_F(WindowSession, NoSoundDeviceIsOneLineNotTheSoundLibrarysMessages) {
  std::vector<std::string> env = environment();
  env.erase(std::remove(env.begin(), env.end(), std::string("SDL_AUDIODRIVER=dummy")), env.end());
  pid_ = x_.start({bin_dir() + "/ZOLT306", "C:\\ZOLT"}, env, c_, log_, true);
  ASSERT_GT(pid_, 0);
  Picture p;
  ASSERT_TRUE(wait_for_picture(shot_, nullptr, p)) << log();
  // Entry 8 of the demo is empty: DEL there is refused with the sound, twice.
  ASSERT_EQ(key({"8", "Delete", "Delete"}), 0);
  ASSERT_EQ(key({"Escape", "Return"}), 0);
  ASSERT_EQ(wait_status_for(pid_, 10000), 0) << log();
  const std::string out = log();
  EXPECT_EQ(out.find("ALSA lib"), std::string::npos) << out;
  std::size_t said = 0;
  for (std::size_t at = out.find("no sound ("); at != std::string::npos; at = out.find("no sound (", at + 1)) ++said;
  EXPECT_LE(said, 1u) << out;
}

// The first-run question in the window: "n" is one key, and nothing is
// written.
TEST_F(WindowSession, NAtTheFirstRunQuestionWritesNothing) {
  fs::create_directories(c_ + "/NEW");
  start("C:\\NEW");
  Picture p;
  ASSERT_TRUE(wait_for_text(shot_, utf8(u8"環境ファイルが指定されたディレクトリに存在しません。"), p)) << log();
  ASSERT_EQ(type("n"), 0);
  ASSERT_EQ(key({"Return"}), 0);
  EXPECT_GE(wait_status_for(pid_, 10000), 0) << log();
  EXPECT_TRUE(fs::is_empty(c_ + "/NEW"));
}

// A window destroyed from outside ends the session as Ctrl+C does, with the
// data files saved as on ESC RETURN.
TEST_F(WindowSession, AWindowDestroyedFromOutsideEndsAsCtrlCWithTheDataSaved) {
  start();
  Picture p;
  ASSERT_TRUE(wait_for_picture(shot_, nullptr, p)) << log();
  const std::string settings = c_ + "/ZOLT/ZOLT_SYS.CFG";
  struct stat before {};
  ASSERT_EQ(::stat(settings.c_str(), &before), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_EQ(x_.xdotool({"windowclose", x_.window_id("^ZOLT$")}), 0);
  EXPECT_EQ(wait_status_for(pid_, 15000), 130) << log();
  struct stat after {};
  ASSERT_EQ(::stat(settings.c_str(), &after), 0);
  EXPECT_TRUE(after.st_mtim.tv_sec > before.st_mtim.tv_sec ||
              (after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec > before.st_mtim.tv_nsec));
}

// No terminal and no usable display: a message on standard error, status 1.
TEST_F(WindowSession, NoTerminalAndNoDisplayIsStatusOneWithAMessage) {
  for (const char* display : {"", ":4999"}) {
    std::vector<std::string> env = environment();
    env[0] = std::string("DISPLAY=") + display;
    ::unlink(log_.c_str());
    const pid_t pid = x_.start({bin_dir() + "/ZOLT306", "C:\\ZOLT"}, env, c_, log_, true);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(wait_status_for(pid, 15000), 1) << display;
    const std::string said = log();
    EXPECT_NE(said.find("ZOLT_DISPLAY=window: "), std::string::npos) << said;
    EXPECT_NE(said.find("there is no terminal to use instead\n"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  }
}

// A window program that never answers is given up on after the start's
// limit of 20 s (not after it ends on its own), with its one line.
TEST(WindowFailure, AWindowThatNeverOpensIsGivenUpOnAtTheLimit) {
  TempDir temp;
  const std::string bin = temp.path() + "/bin";
  fs::create_directories(bin);
  fs::copy_file(bin_dir() + "/ZOLT306", bin + "/ZOLT306");
  ASSERT_TRUE(write_file(bin + "/zolt-window", "#!/bin/sh\nexec sleep 60\n"));
  fs::permissions(bin + "/zolt-window", fs::perms::owner_all);
  const Ran ran = run_program({"/bin/sh", "-c", "exec \"$0\" 2>&1", bin + "/ZOLT306"},
                              {"ZOLT_DRIVES=C=" + temp.path(), "ZOLT_DISPLAY=window", "DISPLAY=:4999",
                               "ZOLT_WINDOW=", "HOME=" + temp.path()});
  EXPECT_EQ(ran.status, 1);
  EXPECT_EQ(ran.out, "ZOLT_DISPLAY=window: the window did not open within 20 s; there is no terminal to use instead\n");
}

// A DISPLAY that cannot be opened: one line, and the menu in the terminal.
TEST(WindowFailure, ABadDisplayIsOneLineAndTheTerminal) {
  ZOLT_E2E_REQUIRE_TMUX();
  TempDir temp;
  const std::string drives = make_demo_drives(temp.path() + "/demo");
  const std::string log = temp.path() + "/log";
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({"/bin/sh", "-c", "exec \"$0\" 'C:\\ZOLT' 2>\"$1\"", bin_dir() + "/ZOLT306", log},
                         {{"ZOLT_DRIVES", drives}, {"ZOLT_DISPLAY", "window"}, {"DISPLAY", ":4999"},
                          {"HOME", temp.path() + "/demo/home"}, {"TMPDIR", temp.path()}},
                         temp.path() + "/demo/c"))
      << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_for(utf8(u8"ＺＯＬＴ <<Version 3.06>>"))) << tmux.diagnostics();
  tmux.send_key("Escape");
  tmux.wait_stable(300, 3000);
  tmux.send_key("Enter");
  tmux.wait_exit(10000);
  const std::string said = read_file(log).value_or("");
  EXPECT_EQ(said.rfind("ZOLT_DISPLAY=window: the display :4999 cannot be opened", 0), 0u) << said;
  EXPECT_NE(said.find("; using the terminal\n"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

// Started from a terminal, the outside programs use that terminal, and the
// window says meanwhile that the console is there.
TEST(WindowFromATerminal, OutsideProgramsUseTheTerminalAndTheWindowSaysSo) {
  ZOLT_E2E_REQUIRE_TMUX();
  XServer x(1280, 1024, true);
  ASSERT_TRUE(x.ok()) << "Xvfb did not start";
  TempDir temp;
  const std::string drives = make_demo_drives(temp.path() + "/demo");
  const std::string shot = temp.path() + "/shot.png";
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({bin_dir() + "/ZOLT306", "C:\\ZOLT"},
                         {{"ZOLT_DRIVES", drives}, {"ZOLT_DISPLAY", "window"}, {"DISPLAY", x.display()},
                          {"SDL_AUDIODRIVER", "dummy"}, {"ZOLT_SNAPSHOT", shot}, {"ZOLT_WINDOW", ""},
                          {"HOME", temp.path() + "/demo/home"}, {"TMPDIR", temp.path()}},
                         temp.path() + "/demo/c"))
      << tmux.diagnostics();
  Picture main_screen, p;
  ASSERT_TRUE(wait_for_picture(shot, nullptr, main_screen)) << tmux.diagnostics();
  ASSERT_FALSE(x.window_id("^ZOLT$").empty());
  ASSERT_EQ(x.xdotool({"key", "shift+Escape"}), 0);
  ASSERT_TRUE(tmux.wait_for("C:\\>")) << tmux.diagnostics();
  // The notice in yellow on the bottom row; nothing above it. The pictures
  // on the way there (the menu being cleared for the command) are passed.
  int yellow = 0, lit_above = 0;
  const auto count = [&] {
    yellow = lit_above = 0;
    for (int y = 0; y < 400; ++y)
      for (int xx = 0; xx < 640; ++xx) {
        const auto dot = p.at(xx, y);
        if (y >= 384) yellow += dot == std::array<std::uint8_t, 3>{255, 255, 0};
        else lit_above += dot != std::array<std::uint8_t, 3>{0, 0, 0};
      }
    return yellow > 200 && lit_above == 0;
  };
  for (int waited = 0; waited < 15000; waited += 20) {
    if (wait_for_picture(shot, &main_screen, p, 20) && count()) break;
  }
  EXPECT_GT(yellow, 200);
  EXPECT_EQ(lit_above, 0);
  ASSERT_TRUE(tmux.type_line("ECHO HI"));
  ASSERT_TRUE(tmux.wait_for("\nHI\n")) << tmux.diagnostics();
  ASSERT_TRUE(tmux.type_line("EXIT"));
  ASSERT_TRUE(wait_for_menu(shot, main_screen, p)) << tmux.diagnostics();
  ASSERT_EQ(x.xdotool({"key", "Escape"}), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_EQ(x.xdotool({"key", "Return"}), 0);
  EXPECT_EQ(tmux.wait_exit(10000), std::optional<int>(0)) << tmux.diagnostics();
}

// With ZOLT_ASPECT=4:3 the 400 lines are shown as 480: the window is 640 x
// 480 dots, each of its rows one row of the picture, nearest neighbour.
TEST(WindowE2e, AspectFourToThreeShowsTheLinesAs480) {
  XServer display;
  ASSERT_TRUE(display.ok()) << "Xvfb did not start";
  TempDir temp;
  const std::string drives = make_demo_drives(temp.path() + "/demo");
  ASSERT_FALSE(drives.empty());
  const std::string shot = temp.path() + "/shot.png", log = temp.path() + "/log";
  const pid_t menu = display.start({bin_dir() + "/ZOLT_EXE.EXE", "C", "C:\\ZOLT"},
                                   {"ZOLT_DISPLAY=window", "SDL_AUDIODRIVER=dummy", "ZOLT_ASPECT=4:3",
                                    "ZOLT_SNAPSHOT=" + shot, "ZOLT_DRIVES=" + drives,
                                    "HOME=" + temp.path() + "/demo/home", "TMPDIR=" + temp.path(), "ZOLT_WINDOW="},
                                   temp.path() + "/demo/c", log);
  ASSERT_GT(menu, 0);
  Picture picture;
  const bool got = wait_for_picture(shot, nullptr, picture);
  XServer::Shot shown;
  if (got) display.window_shot(display.window_id("^ZOLT$"), shown);
  ::kill(menu, SIGTERM);
  wait_status(menu);
  ASSERT_TRUE(got) << read_file(log).value_or("");
  ASSERT_EQ(shown.width, 640);
  ASSERT_EQ(shown.height, 480);
  int differing = 0;
  const long step = (400L << 16) / 480;
  for (int y = 0; y < 480; ++y) {
    const int from = static_cast<int>((y * step + step / 2) >> 16);
    if (from >= 48 && from < 64) continue;   // the clock's row may have ticked
    for (int x = 0; x < 640; ++x) {
      const auto want = picture.at(x, from);
      const std::size_t i = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
      if (static_cast<std::uint8_t>(shown.rgb[i]) != want[0] || static_cast<std::uint8_t>(shown.rgb[i + 1]) != want[1] ||
          static_cast<std::uint8_t>(shown.rgb[i + 2]) != want[2])
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zolt::e2e
