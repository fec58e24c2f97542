// The demo's main screen in the window: the real program's snapshot against
// the picture composed from the screen model, and keys through SDL's event
// queue reaching the menu.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "menu/program/start_up.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/picture/compose.h"
#include "platform/picture/fonts.h"
#include "platform/picture/snapshot.h"
#include "platform/window/window_sdl_support.h"

extern char** environ;

namespace zolt {
namespace {

namespace fs = std::filesystem;
using picture::Picture;
using Rgb = std::array<std::uint8_t, 3>;

// Runs a program with extra environment settings in folder cwd; its
// standard output is returned when capture is set. Returns the pid when
// wait is false (in a process group of its own).
struct Spawned {
  int status = -1;
  pid_t pid = 0;
  std::string out;
};
Spawned spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env_extra, const std::string& cwd,
        bool wait) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& e : env_extra) env.push_back(e);
  std::vector<char*> a, v;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  for (const auto& s : env) v.push_back(const_cast<char*>(s.c_str()));
  v.push_back(nullptr);
  int pipe_fd[2];
  if (::pipe(pipe_fd) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fd[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipe_fd[0]);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  Spawned r;
  if (posix_spawn(&r.pid, a[0], &actions, &attr, a.data(), v.data()) != 0) r.pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(pipe_fd[1]);
  if (wait && r.pid > 0) {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(pipe_fd[0], buffer, sizeof buffer)) > 0) r.out.append(buffer, static_cast<std::size_t>(n));
    int ws = 0;
    ::waitpid(r.pid, &ws, 0);
    r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  }
  ::close(pipe_fd[0]);
  return r;
}

// Polls for a snapshot that differs from the last one.
bool wait_for_picture(const std::string& path, const Picture* previous, Picture& out,
                      std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (picture::read_png(path, out) && (!previous || out.rgb != previous->rgb)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// The clock's cells: row 4, columns 57-75.
bool in_clock(int x, int y) { return y >= 48 && y < 64 && x >= 56 * 8 && x < 75 * 8; }

class WindowDemo : public ::testing::Test {
 protected:
  void SetUp() override {
    cwd_ = fs::current_path().string();
    std::string pattern = (fs::temp_directory_path() / "zolt_window_demo_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    const Spawned made = spawn({std::string(ZOLT_BIN_DIR) + "/make_demo", dir_ + "/demo"}, {}, dir_, true);
    ASSERT_EQ(made.status, 0);
    drives_ = made.out.substr(0, made.out.find_first_of("\r\n"));
    fs::create_directories(dir_ + "/demo/home/tmp");
    std::string error;
    fonts_ = picture::Fonts::open(picture::find_font_files(), error);
    ASSERT_TRUE(fonts_) << error;
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::current_path(cwd_, ec);
    fs::remove_all(dir_, ec);
  }

  // The menu program run in this process on the demo drives until it waits
  // for a key that does not come: the screen model of the main screen.
  std::unique_ptr<Host> main_screen_model(ManualClock& clock, HeadlessFrontEnd& front, RecordingProcesses& processes) {
    std::string error;
    auto drives = DriveMap::parse(drives_, dir_, error);
    EXPECT_TRUE(drives) << error;
    dos_ = std::make_unique<Dos>(std::move(*drives));
    auto host = std::make_unique<Host>(*dos_, front, clock, processes);
    front.set_idle_limit_ms(0);
    EXPECT_THROW(run_menu_program(*host, "C C:\\ZOLT"), HeadlessStall);
    return host;
  }

  std::string cwd_, dir_, drives_;
  std::unique_ptr<picture::Fonts> fonts_;
  std::unique_ptr<Dos> dos_;
};

TEST_F(WindowDemo, RealProgramsMainScreenIsTheComposedPicture) {
  // The real programs, started as the demo starts them, in the window.
  const std::string shot = dir_ + "/main.png";
  const Spawned menu = spawn({std::string(ZOLT_BIN_DIR) + "/ZOLT306", "C:\\ZOLT"},
                       {"ZOLT_DRIVES=" + drives_, "HOME=" + dir_ + "/demo/home", "TMPDIR=" + dir_ + "/demo/home/tmp",
                        "ZOLT_DISPLAY=window", "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                        "ZOLT_SNAPSHOT=" + shot},
                       dir_ + "/demo/c", false);
  ASSERT_GT(menu.pid, 0);
  Picture real;
  const bool got = wait_for_picture(shot, nullptr, real);
  ::kill(-menu.pid, SIGTERM);
  ::waitpid(menu.pid, nullptr, 0);
  ASSERT_TRUE(got) << "no snapshot from the real program";

  ManualClock clock;
  clock.set(DateTime{2026, 12, 21, 1, 2, 3, 0});
  HeadlessFrontEnd front(clock);
  RecordingProcesses processes;
  auto host = main_screen_model(clock, front, processes);
  const Screen& screen = host->screen;
  const Picture model = picture::compose_picture(screen, *fonts_, true);

  int differing = 0;
  for (int y = 0; y < GRAPHIC_HEIGHT; ++y)
    for (int x = 0; x < GRAPHIC_WIDTH; ++x)
      if (!in_clock(x, y) && real.at(x, y) != model.at(x, y)) ++differing;
  EXPECT_EQ(differing, 0);

  // Palette entry 13 is the background's grey.
  EXPECT_EQ(real.at(2, 200), (Rgb{153, 153, 153}));
  // The title's first character, a double-byte one, is its 16 x 16 glyph in
  // white over the title box (colour 10).
  const std::string title = screen.row_text(2);
  const std::size_t at = title.find("ＺＯＬＴ");
  ASSERT_NE(at, std::string::npos);
  const picture::Glyph& z = fonts_->full(static_cast<std::uint8_t>(title[at]), static_cast<std::uint8_t>(title[at + 1]));
  const auto box = picture::palette_rgb(screen.palette(10));
  int lit = 0;
  for (int dy = 0; dy < 16; ++dy) {
    for (int dx = 0; dx < 16; ++dx) {
      const int x = static_cast<int>(at) * 8 + dx, y = 16 + dy;
      EXPECT_EQ(real.at(x, y), z.dot(dx, dy) ? (Rgb{255, 255, 255}) : box) << x << "," << y;
      lit += z.dot(dx, dy);
    }
  }
  EXPECT_GT(lit, 20);
}

// Keys pushed into SDL's event queue while the menu runs in this process
// with the session's window in a thread of its own; snapshots show each
// step.
TEST_F(WindowDemo, KeysThroughSdlReachTheMenuAndTheExitConfirmationIsDrawn) {
  std::string error;
  auto drives = DriveMap::parse(drives_, dir_, error);
  ASSERT_TRUE(drives) << error;
  Dos dos(std::move(*drives));
  ManualClock clock;
  clock.set(DateTime{2026, 12, 21, 1, 2, 3, 0});
  RecordingProcesses processes;
  window::ServerOptions options;
  options.window.snapshot_path = dir_ + "/shot.png";
  window::test::ServerHarness window(options);
  ASSERT_TRUE(window.ok()) << window.error();
  auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock));
  Host host(dos, *front, clock, processes);

  std::vector<Picture> shots;
  std::string failure;
  std::thread keys([&] {
    const auto push = [](SDL_Keycode sym, std::uint16_t mod, const char* text) {
      window::test::push(window::test::key_down(sym, mod));
      if (text) window::test::push(window::test::text_input(text));
    };
    const auto step = [&](std::function<void()> keys_of_step) {
      Picture p;
      if (!wait_for_picture(options.window.snapshot_path, shots.empty() ? nullptr : &shots.back(), p)) {
        failure = "no new picture after step " + std::to_string(shots.size());
        return false;
      }
      shots.push_back(p);
      keys_of_step();
      return true;
    };
    const bool all = step([&] { push(SDLK_3, KMOD_LSHIFT, "#"); }) &&   // SHIFT+3: page 3
                     step([&] { push(SDLK_ESCAPE, KMOD_NONE, nullptr); }) &&   // ESC asks to quit
                     step([&] { push(SDLK_RETURN, KMOD_NONE, nullptr); });   // RETURN quits
    if (!all) {
      // End the menu whatever it shows, so that the test fails instead of
      // hanging (the menu drops keys typed ahead: one at a time).
      for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_RETURN, SDLK_ESCAPE, SDLK_RETURN}) {
        push(k, KMOD_NONE, nullptr);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    }
  });
  run_menu_program(host, "C C:\\ZOLT");
  keys.join();
  ASSERT_EQ(failure, "");
  ASSERT_EQ(shots.size(), 3u);

  // SHIFT+3 showed page 3: its header digit is overprinted in colour 12
  // (green as text), so green dots appear in row 4, columns 23-24.
  const auto green_dots = [](const Picture& p) {
    int n = 0;
    for (int y = 48; y < 64; ++y)
      for (int x = 22 * 8; x < 24 * 8; ++x) n += p.at(x, y) == Rgb{0, 255, 0};
    return n;
  };
  EXPECT_EQ(green_dots(shots[0]), 0);
  EXPECT_GT(green_dots(shots[1]), 10);

  // The exit confirmation (20, 9, 60, 14): the white frame from (145, 118)
  // to (485, 233), the fill 8 inside, the black shadow lines at x = 486
  // (y 121-234) and y = 234 (x 148-486).
  const Picture& confirm = shots[2];
  const Rgb white{255, 255, 255}, black{0, 0, 0};
  const Rgb fill = picture::palette_rgb(host.screen.palette(8));
  for (int x = 145; x <= 485; ++x) {
    EXPECT_EQ(confirm.at(x, 118), white) << x;
    EXPECT_EQ(confirm.at(x, 233), white) << x;
  }
  for (int y = 118; y <= 233; ++y) {
    EXPECT_EQ(confirm.at(145, y), white) << y;
    EXPECT_EQ(confirm.at(485, y), white) << y;
  }
  for (int y = 121; y <= 234; ++y) EXPECT_EQ(confirm.at(486, y), black) << y;
  for (int x = 148; x <= 486; ++x) EXPECT_EQ(confirm.at(x, 234), black) << x;
  EXPECT_NE(confirm.at(487, 234), black);
  EXPECT_EQ(confirm.at(146, 119), fill);
  EXPECT_EQ(confirm.at(484, 120), fill);
}

// Each key typed into the window is one key, also when its text comes in a
// later wait than the key: "vim" typed into the work editor's field is
// saved as "vim", and one SPACE in the registration steps the launch kind
// once.
class WindowDemoTyping : public WindowDemo {
 protected:
  // Runs the menu in this process with the window until it ends; keys are
  // typed meanwhile, one every 80 ms, each key's text 20 ms after it.
  void run_with_keys(const std::vector<std::pair<SDL_Keycode, std::string>>& typed) {
    std::string error;
    auto drives = DriveMap::parse(drives_, dir_, error);
    ASSERT_TRUE(drives) << error;
    Dos dos(std::move(*drives));
    ManualClock clock;
    RecordingProcesses processes;
    window::test::ServerHarness window;
    ASSERT_TRUE(window.ok()) << window.error();
    auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock));
    Host host(dos, *front, clock, processes);
    std::atomic<bool> ended{false};
    std::thread keys([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      for (const auto& [sym, text] : typed) {
        if (ended) return;
        window::test::push(window::test::key_down(sym));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (!text.empty()) window::test::push(window::test::text_input(text.c_str()));
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
      }
      // Whatever the menu shows, it ends.
      for (int i = 0; i < 8 && !ended; ++i) {
        window::test::push(window::test::key_down(i % 2 ? SDLK_RETURN : SDLK_ESCAPE));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
      }
    });
    run_menu_program(host, "C C:\\ZOLT");
    ended = true;
    keys.join();
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

using Typed = std::vector<std::pair<SDL_Keycode, std::string>>;

TEST_F(WindowDemoTyping, VimTypedIntoTheWorkEditorIsSavedAsVim) {
  Typed typed{{SDLK_TAB, ""}, {SDLK_END, ""}};
  for (int i = 0; i < 12; ++i) typed.push_back({SDLK_BACKSPACE, ""});
  for (const char* letter : {"v", "i", "m"}) typed.push_back({static_cast<SDL_Keycode>(letter[0]), letter});
  typed.push_back({SDLK_UP, ""});   // round to item 7, where RETURN confirms
  typed.push_back({SDLK_RETURN, ""});
  typed.push_back({SDLK_ESCAPE, ""});
  typed.push_back({SDLK_RETURN, ""});
  run_with_keys(typed);
  const std::string settings = read(dir_ + "/demo/c/ZOLT/ZOLT_SYS.CFG");
  EXPECT_EQ(settings.substr(0, settings.find_first_of("\r\n")), "vim");
}

TEST_F(WindowDemoTyping, OneSpaceStepsTheLaunchKindOnce) {
  fs::create_directories(dir_ + "/demo/c/MYAPP");
  const auto type = [](Typed& t, const std::string& text) {
    for (const char& ch : text) {
      const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      t.push_back({static_cast<SDL_Keycode>(c), std::string(1, ch)});
    }
  };
  static const std::string name = "new", short_name = "TEST", folder = "c:\\myapp\\", file = "app", yes = "y";
  Typed typed{{SDLK_8, "8"}, {SDLK_INSERT, ""}};
  type(typed, name);
  typed.push_back({SDLK_RETURN, ""});
  type(typed, short_name);
  typed.push_back({SDLK_RETURN, ""});
  typed.push_back({SDLK_SPACE, " "});   // launch kind 2, a batch file
  typed.push_back({SDLK_RETURN, ""});
  type(typed, folder);
  typed.push_back({SDLK_RETURN, ""});
  type(typed, file);
  typed.push_back({SDLK_RETURN, ""});
  type(typed, yes);
  for (int i = 0; i < 2; ++i) typed.push_back({SDLK_RETURN, ""});
  typed.push_back({SDLK_ESCAPE, ""});
  typed.push_back({SDLK_RETURN, ""});
  run_with_keys(typed);
  const std::string table = read(dir_ + "/demo/c/ZOLT/ZOLT_APL.CFG");
  ASSERT_EQ(table.size(), 9600u);
  const std::string record = table.substr(7 * 96, 96);
  EXPECT_EQ(record.substr(0, 2), std::string("\x02\x00", 2)) << "launch kind";
  EXPECT_EQ(record.substr(34, 4), "TEST");
}

}  // namespace
}  // namespace zolt
