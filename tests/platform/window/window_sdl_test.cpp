// The session's window under SDL's offscreen video driver, with the menu's
// front end talking to it over a socket: snapshots and notices, full screen,
// the picture around outside commands, the console terminal that outside
// programs run on, closing the window, and the tones.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/headless.h"
#include "platform/host.h"
#include "platform/screen.h"
#include "platform/picture/compose.h"
#include "platform/window/console_terminal.h"
#include "platform/picture/fonts.h"
#include "platform/picture/snapshot.h"
#include "platform/window/tones.h"
#include "platform/window/window_sdl_support.h"

extern char** environ;

namespace zolt::window {
namespace {

namespace fs = std::filesystem;
using Rgb = std::array<std::uint8_t, 3>;

bool wait_for_picture(const std::string& path, const Picture* previous, Picture& out, int ms = 5000) {
  for (int waited = 0; waited < ms; waited += 10) {
    if (read_png(path, out) && (!previous || out.rgb != previous->rgb)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Starts argv with the terminal at tty as its standard input, output and
// error (in a session of its own, as the window's programs run).
pid_t start_on(const std::string& tty, const std::vector<std::string>& argv) {
  std::vector<char*> a;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, tty.c_str(), O_RDWR, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  if (posix_spawn(&pid, a[0], &actions, &attr, a.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return pid;
}

class WindowSdl : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zolt_window_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    std::string error;
    fonts_ = Fonts::open(find_font_files(), error);
    ASSERT_TRUE(fonts_) << error;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string file(const std::string& name) const { return (fs::path(dir_) / name).string(); }

  // A screen with text, a double-byte character and graphics.
  static void draw_sample(Screen& s) {
    s.set_palette(13, 9, 9, 9);
    s.fill_rectangle(0, 0, 639, 399, 13);
    s.rectangle(145, 118, 485, 233, 7);
    s.locate(2, 28);
    s.print("ＺＯＬＴ \\ ①");
  }

  // The dots that the window's surface shows at x, y of the picture (the
  // offscreen display holds the picture at scale 1).
  static Rgb shown_at(WindowServer& server, int x, int y) {
    SDL_Window* w = SDL_GetWindowFromID(server.display().window_id());
    SDL_Surface* s = w ? SDL_GetWindowSurface(w) : nullptr;
    if (!s) return {};
    int ww = 0, wh = 0;
    SDL_GetWindowSize(w, &ww, &wh);
    const int ox = (ww - GRAPHIC_WIDTH) / 2, oy = (wh - GRAPHIC_HEIGHT) / 2;
    Uint32 pixel = 0;
    std::memcpy(&pixel, static_cast<const std::uint8_t*>(s->pixels) + (oy + y) * s->pitch + (ox + x) * 4, 4);
    Rgb rgb{};
    SDL_GetRGB(pixel, s->format, &rgb[0], &rgb[1], &rgb[2]);
    return rgb;
  }

  std::string dir_;
  std::unique_ptr<Fonts> fonts_;
  ManualClock clock_;
};

TEST_F(WindowSdl, SnapshotsAreThePictureAndF12SaysWhereInTheWindow) {
  ServerOptions options;
  options.window.snapshot_path = file("shot.png");
  test::ServerHarness window(options);
  ASSERT_TRUE(window.ok()) << window.error();
  auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock_));
  Screen s;
  draw_sample(s);
  front->present(s);
  Picture p;
  ASSERT_TRUE(wait_for_picture(options.window.snapshot_path, nullptr, p));
  EXPECT_EQ(p.rgb, compose_picture(s, *fonts_, true).rgb);

  // F12 writes the picture as it is now, and a notice on the bottom row of
  // the window (not in the file) says so.
  s.locate(10, 10);
  s.print("F12");
  front->present(s);
  window.settle();
  fs::remove(options.window.snapshot_path);
  test::push(test::key_down(SDLK_F12));
  window.settle();
  EXPECT_FALSE(front->take_key());
  ASSERT_TRUE(read_png(options.window.snapshot_path, p));
  EXPECT_EQ(p.rgb, compose_picture(s, *fonts_, true).rgb);
  EXPECT_LT(fs::file_size(options.window.snapshot_path), 60u * 1024);
  int notice_dots = 0;
  Rgb notice_ground{};
  window.on_server([&](WindowServer& server) {
    for (int x = 0; x < GRAPHIC_WIDTH; ++x)
      for (int y = 384; y < 400; ++y) notice_dots += shown_at(server, x, y) != p.at(x, y);
    notice_ground = shown_at(server, 2, 390);   // in the blank first column
  });
  EXPECT_GT(notice_dots, 1000);
  EXPECT_EQ(notice_ground, (Rgb{0, 0, 255})) << "white on blue";
}

// ZOLT_SNAPSHOT that cannot be written is said once, and in the window.
TEST_F(WindowSdl, ASnapshotThatCannotBeWrittenIsSaidOnce) {
  ServerOptions options;
  options.window.snapshot_path = file("no/such/folder/shot.png");
  testing::internal::CaptureStderr();
  {
    test::ServerHarness window(options);
    ASSERT_TRUE(window.ok()) << window.error();
    auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock_));
    Screen s;
    for (int i = 0; i < 3; ++i) {
      s.locate(1, 1);
      s.print(std::to_string(i));
      front->present(s);
      window.settle();
    }
  }
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "ZOLT_SNAPSHOT=" + options.window.snapshot_path + " cannot be written (No such file or directory)\n");
}

TEST_F(WindowSdl, F11TogglesFullScreen) {
  test::ServerHarness window;
  ASSERT_TRUE(window.ok()) << window.error();
  auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock_));
  Screen s;
  front->present(s);
  for (const bool expected : {true, false}) {
    test::push(test::key_down(SDLK_F11));
    window.settle();
    EXPECT_FALSE(front->take_key());   // the window's own key, not the menu's
    bool full = !expected;
    window.on_server([&](WindowServer& server) { full = server.display().full_screen(); });
    EXPECT_EQ(full, expected);
  }
}

TEST_F(WindowSdl, AroundAnOutsideCommandKeysAreNotTheMenusAndThePictureReturns) {
  ServerOptions options;
  options.window.snapshot_path = file("shot.png");
  test::ServerHarness window(options);
  ASSERT_TRUE(window.ok()) << window.error();
  auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock_));
  Screen s;
  draw_sample(s);
  front->present(s);
  Picture before;
  ASSERT_TRUE(wait_for_picture(options.window.snapshot_path, nullptr, before));

  front->leave_full_screen();
  window.settle();
  View view = View::menu;
  window.on_server([&](WindowServer& server) { view = server.display().view(); });
  EXPECT_EQ(view, View::console);
  // Keys typed into the window while the command runs are not the menu's.
  test::push(test::key_down(SDLK_RETURN));
  window.settle();
  front->enter_full_screen();
  EXPECT_FALSE(front->take_key());
  front->present(s);
  window.settle();
  window.on_server([&](WindowServer& server) { view = server.display().view(); });
  EXPECT_EQ(view, View::menu);
  Picture after;
  ASSERT_TRUE(read_png(options.window.snapshot_path, after));
  EXPECT_EQ(after.rgb, before.rgb);
}

// The console terminal: what a program writes there (UTF-8 and Shift-JIS)
// is what the window shows while the menu is away, and the window's keys
// are that program's.
TEST_F(WindowSdl, OutsideProgramsRunOnTheWindowsConsole) {
  ServerOptions options;
  options.console = true;
  options.window.snapshot_path = file("shot.png");
  test::ServerHarness window(options);
  ASSERT_TRUE(window.ok()) << window.error();
  std::string tty;
  window.on_server([&](WindowServer& server) { tty = server.console()->path(); });
  ASSERT_FALSE(tty.empty());
  auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock_));
  Screen s;
  draw_sample(s);
  front->present(s);
  window.settle();
  front->leave_full_screen();

  const std::string answer = file("answer");
  const std::string script = "printf '\\344\\270\\200\\202\\240 HI\\r\\n'; read line; printf '%s' \"$line\" >" + answer;
  const pid_t pid = start_on(tty, {"/bin/sh", "-c", script});
  ASSERT_GT(pid, 0);
  Picture shown;
  ASSERT_TRUE(wait_for_picture(options.window.snapshot_path, nullptr, shown));
  for (int tries = 0; tries < 100; ++tries) {
    Frame expected;
    ConsoleEmulator emulator([](std::string_view) {});
    emulator.write("\xe4\xb8\x80\x82\xa0 HI\r\n");
    emulator.draw(expected);
    if (read_png(options.window.snapshot_path, shown) && shown.rgb == compose_picture(expected, *fonts_, true).rgb) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_LT(tries, 99) << "the console's picture is not the program's text";
  }
  for (SDL_Event e : {test::key_down(SDLK_o), test::text_input("o"), test::key_down(SDLK_k), test::text_input("k"),
                      test::key_down(SDLK_RETURN)}) {
    test::push(e);
  }
  int status = -1;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::ifstream in(answer);
  std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got, "ok");

  // A key typed after the program ended is not the next program's.
  test::push(test::text_input("z"));
  test::push(test::key_down(SDLK_RETURN));
  window.settle();
  // Back in the menu: its picture, and its keys again.
  front->enter_full_screen();
  front->present(s);
  window.settle();
  test::push(test::key_down(SDLK_ESCAPE));
  EXPECT_TRUE(front->wait_input(2000));
  EXPECT_EQ(front->take_key()->code, "\x1b");

  front->leave_full_screen();
  window.settle();
  const std::string second = file("second");
  const pid_t next = start_on(tty, {"/bin/bash", "-c", "read -t 1 line; printf '[%s]' \"$line\" >" + second});
  ASSERT_GT(next, 0);
  ASSERT_EQ(waitpid(next, &status, 0), next);
  std::ifstream in2(second);
  std::string got2((std::istreambuf_iterator<char>(in2)), std::istreambuf_iterator<char>());
  EXPECT_EQ(got2, "[]");
}

// Closing the window ends the program as Ctrl+C does, by SIGINT, after its
// close action (the menu saves its data files there).
TEST_F(WindowSdl, ClosingTheWindowRunsTheCloseActionAndEndsAsCtrlC) {
  // Forked without a new start, so that the file's name is the same there:
  // no thread runs yet when the child is made.
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string saved = file("saved");
  EXPECT_EXIT(
      {
        test::ServerHarness window;
        auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock_));
        front->set_close_action([&saved] { std::ofstream(saved) << "saved"; });
        Screen s;
        front->present(s);
        window.settle();
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        test::push(quit);
        for (;;) front->wait_input(100);
      },
      ::testing::KilledBySignal(SIGINT), "");
  std::ifstream in(saved);
  std::string got;
  in >> got;
  EXPECT_EQ(got, "saved");
}

// The samples that SDL's disk audio driver wrote: 16-bit mono.
std::vector<std::int16_t> read_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
  return samples;
}

TEST_F(WindowSdl, TheErrorBeepIsTwoTonesThroughSdlAudio) {
  const std::string out = file("audio.raw");
  ::setenv("SDL_AUDIODRIVER", "disk", 1);
  ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  {
    test::ServerHarness window;
    ASSERT_TRUE(window.ok()) << window.error();
    auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock_));
    front->play(sounds::error_beep);
    front->play(sounds::key_click);   // silent unless asked for
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * TONE_UNIT_MS + 400));
  }
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  const auto samples = read_samples(out);
  // Runs of sound, each with its length and its count of sign changes.
  struct Run { std::size_t start = 0, length = 0; int changes = 0; };
  std::vector<Run> runs;
  std::size_t silent = 1000;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] == 0) {
      ++silent;
      continue;
    }
    if (silent > 200) runs.push_back({i, 0, 0});
    silent = 0;
    Run& r = runs.back();
    if (i > r.start && (samples[i] > 0) != (samples[i - 1] > 0)) ++r.changes;
    r.length = i - r.start + 1;
  }
  ASSERT_EQ(runs.size(), 2u);
  const double unit = AUDIO_RATE * TONE_UNIT_MS / 1000.0;
  for (const Run& r : runs) {
    EXPECT_NEAR(static_cast<double>(r.length), unit, unit * 0.05);
    const double hz = r.changes / 2.0 / (static_cast<double>(r.length) / AUDIO_RATE);
    EXPECT_NEAR(hz, 1000.0, 30.0);
  }
  EXPECT_NEAR(static_cast<double>(runs[1].start - runs[0].start), 2 * unit, unit * 0.05);
}

TEST(WindowTones, SquareWaveHasItsFrequencyAndLength) {
  const auto wave = square_wave(1000, 60, 22050);
  ASSERT_EQ(wave.size(), 1323u);
  int changes = 0;
  for (std::size_t i = 1; i < wave.size(); ++i) changes += (wave[i] > 0) != (wave[i - 1] > 0);
  EXPECT_NEAR(changes, 120, 1);
  for (auto v : square_wave(0, 60, 22050)) ASSERT_EQ(v, 0);
}

}  // namespace
}  // namespace zolt::window

namespace zolt {
namespace {

TEST(WindowChoice, WithoutTheSessionsWindowOneLineSaysSoAndTheDefaultIsUsed) {
  ::unsetenv("ZOLT_WINDOW");
  ::setenv("ZOLT_DISPLAY", "window", 1);
  ManualClock clock;
  ::testing::internal::CaptureStderr();
  auto front = make_front_end(clock);
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said, "ZOLT_DISPLAY=window: this program has no window of a session (ZOLT_WINDOW is unset); using the terminal\n");
  ::setenv("ZOLT_WINDOW", "/no/such/socket", 1);
  ::testing::internal::CaptureStderr();
  front = make_front_end(clock);
  said = ::testing::internal::GetCapturedStderr();
  ::unsetenv("ZOLT_WINDOW");
  ::unsetenv("ZOLT_DISPLAY");
  EXPECT_EQ(said, "ZOLT_DISPLAY=window: the window at /no/such/socket cannot be reached (No such file or directory); using the terminal\n");
  EXPECT_TRUE(front);
}

}  // namespace
}  // namespace zolt
