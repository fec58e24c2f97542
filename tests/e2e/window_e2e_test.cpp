// The demo in the window on a virtual X server (Xvfb), keys typed with
// xdotool: the window opens, the cursor moves, ESC and RETURN quit with
// status 0.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"
#include "platform/picture/compose.h"
#include "platform/picture/snapshot.h"

extern char** environ;

namespace zolt::e2e {
namespace {

using picture::Picture;

// Starts a program with extra environment settings, standard output and
// error to log (when given), in folder cwd. Returns its pid (0: not started).
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& extra, const std::string& cwd,
            const std::string& log) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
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
  if (!log.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  if (posix_spawnp(&pid, a[0], &actions, nullptr, a.data(), v.data()) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int wait_status(pid_t pid) {
  int ws = 0;
  if (::waitpid(pid, &ws, 0) != pid) return -1;
  return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
}

// Waits up to ms for the process to end; its status, or -1 while it runs.
int wait_status_for(pid_t pid, int ms) {
  for (int waited = 0; waited < ms; waited += 20) {
    int ws = 0;
    if (::waitpid(pid, &ws, WNOHANG) == pid) return WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return -1;
}

bool wait_for_picture(const std::string& path, const Picture* previous, Picture& out) {
  for (int waited = 0; waited < 15000; waited += 20) {
    if (picture::read_png(path, out) && (!previous || out.rgb != previous->rgb)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A virtual X server on a free display number (Xvfb picks it and writes it
// to the pipe given with -displayfd).
class VirtualDisplay {
 public:
  VirtualDisplay() {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                 {}, "", "");
    ::close(fds[1]);
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      wait_status(pid_);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

int xdotool(const std::string& display, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  const pid_t pid = start(argv, {"DISPLAY=" + display}, "", "");
  return pid > 0 ? wait_status(pid) : -1;
}

TEST(WindowE2e, DemoInTheWindowMovesTheCursorAndQuits) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  TempDir temp;
  const std::string drives = make_demo_drives(temp.path() + "/demo");
  ASSERT_FALSE(drives.empty());
  const std::string home = temp.path() + "/demo/home", shot = temp.path() + "/shot.png", log = temp.path() + "/log";
  const pid_t menu = start({bin_dir() + "/ZOLT306", "C:\\ZOLT"},
                           {"DISPLAY=" + display.name(), "ZOLT_DISPLAY=window", "SDL_AUDIODRIVER=dummy",
                            "ZOLT_SNAPSHOT=" + shot, "ZOLT_DRIVES=" + drives, "HOME=" + home, "TMPDIR=" + temp.path()},
                           temp.path() + "/demo/c", log);
  ASSERT_GT(menu, 0);
  struct Guard {
    pid_t pid;
    ~Guard() {
      if (::kill(pid, 0) == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
    }
  } guard{menu};

  Picture first, moved, confirm;
  ASSERT_TRUE(wait_for_picture(shot, nullptr, first)) << "no picture; log: " << read_file(log).value_or("");
  ASSERT_EQ(xdotool(display.name(), {"search", "--sync", "--name", "^ZOLT$", "windowfocus", "--sync"}), 0);

  // What the X server shows in the window is the picture, dot for dot (the
  // clock's cells aside, which may have ticked in between).
  const std::string id_file = temp.path() + "/id", shown = temp.path() + "/shown.png";
  const pid_t search = start({"xdotool", "search", "--name", "^ZOLT$"}, {"DISPLAY=" + display.name()}, "", id_file);
  ASSERT_EQ(wait_status(search), 0);
  std::string id = read_file(id_file).value_or("");
  id = id.substr(0, id.find('\n'));
  const pid_t grab = start({"import", "-display", display.name(), "-window", id, "png24:" + shown}, {}, "", "");
  ASSERT_EQ(wait_status(grab), 0);
  Picture on_screen;
  ASSERT_TRUE(picture::read_png(shown, on_screen)) << "the window is not 640 x 400 dots";
  int differing = 0;
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x)
      if (!(y >= 48 && y < 64 && x >= 448 && x < 600) && on_screen.at(x, y) != first.at(x, y)) ++differing;
  EXPECT_EQ(differing, 0);

  // DOWN: the cursor bar leaves row 1 (text row 6) for row 2 (text row 8).
  // The name box's last dots stay clear of any text.
  ASSERT_EQ(xdotool(display.name(), {"key", "Down"}), 0);
  ASSERT_TRUE(wait_for_picture(shot, &first, moved));
  EXPECT_EQ(moved.at(318, 88), first.at(318, 120));
  EXPECT_EQ(moved.at(318, 120), first.at(318, 88));
  EXPECT_NE(first.at(318, 88), first.at(318, 120));

  ASSERT_EQ(xdotool(display.name(), {"key", "Escape"}), 0);
  ASSERT_TRUE(wait_for_picture(shot, &moved, confirm));
  EXPECT_EQ(confirm.at(145, 118), (std::array<std::uint8_t, 3>{255, 255, 255}));
  ASSERT_EQ(xdotool(display.name(), {"key", "Return"}), 0);
  EXPECT_EQ(wait_status_for(menu, 10000), 0) << read_file(log).value_or("");
}

// The window's dots as a binary PPM from ImageMagick's import: width,
// height and the RGB bytes ("" when the grab failed).
struct Grab {
  int w = 0, h = 0;
  std::string dots;
};
Grab grab_window(const std::string& display, const std::string& id, const std::string& file) {
  const pid_t grab = start({"import", "-display", display, "-window", id, "-depth", "8", "ppm:" + file}, {}, "", "");
  Grab g;
  if (wait_status(grab) != 0) return g;
  const std::string ppm = read_file(file).value_or("");
  int max = 0, used = 0;
  if (std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &g.w, &g.h, &max, &used) != 3 || max != 255) return g;
  g.dots = ppm.substr(static_cast<std::size_t>(used) + 1);
  return g;
}

std::string window_id(const std::string& display, const std::string& file) {
  const pid_t search = start({"xdotool", "search", "--sync", "--name", "^ZOLT$"}, {"DISPLAY=" + display}, "", file);
  wait_status(search);
  std::string id = read_file(file).value_or("");
  return id.substr(0, id.find('\n'));
}

// With ZOLT_ASPECT=4:3 the 400 lines are shown as 480: the window is 640 x
// 480 dots, each of its rows one row of the picture, nearest neighbour.
TEST(WindowE2e, AspectFourToThreeShowsTheLinesAs480) {
  VirtualDisplay display;
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  TempDir temp;
  const std::string drives = make_demo_drives(temp.path() + "/demo");
  ASSERT_FALSE(drives.empty());
  const std::string shot = temp.path() + "/shot.png", log = temp.path() + "/log";
  const pid_t menu = start({bin_dir() + "/ZOLT_EXE.EXE", "C", "C:\\ZOLT"},
                           {"DISPLAY=" + display.name(), "ZOLT_DISPLAY=window", "SDL_AUDIODRIVER=dummy",
                            "ZOLT_ASPECT=4:3", "ZOLT_SNAPSHOT=" + shot, "ZOLT_DRIVES=" + drives,
                            "HOME=" + temp.path() + "/demo/home", "TMPDIR=" + temp.path()},
                           temp.path() + "/demo/c", log);
  ASSERT_GT(menu, 0);
  Picture picture;
  const bool got = wait_for_picture(shot, nullptr, picture);
  const Grab shown = got ? grab_window(display.name(), window_id(display.name(), temp.path() + "/id"), temp.path() + "/shown.ppm")
                         : Grab{};
  ::kill(menu, SIGTERM);
  wait_status(menu);
  ASSERT_TRUE(got) << read_file(log).value_or("");
  ASSERT_EQ(shown.w, 640);
  ASSERT_EQ(shown.h, 480);
  const std::string& dots = shown.dots;
  ASSERT_EQ(dots.size(), 640u * 480 * 3);
  int differing = 0;
  const long step = (400L << 16) / 480;
  for (int y = 0; y < 480; ++y) {
    const int from = static_cast<int>((y * step + step / 2) >> 16);
    if (from >= 48 && from < 64) continue;   // the clock's row may have ticked
    for (int x = 0; x < 640; ++x) {
      const auto want = picture.at(x, from);
      const std::size_t i = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 3;
      if (static_cast<std::uint8_t>(dots[i]) != want[0] || static_cast<std::uint8_t>(dots[i + 1]) != want[1] ||
          static_cast<std::uint8_t>(dots[i + 2]) != want[2])
        ++differing;
    }
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace zolt::e2e
