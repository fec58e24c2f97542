// The window front end under SDL's offscreen video driver: snapshots, the
// picture around outside commands, the console area and the tones.
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/screen.h"
#include "platform/picture/compose.h"
#include "platform/window/console_area.h"
#include "platform/picture/fonts.h"
#include "platform/picture/snapshot.h"
#include "platform/window/tones.h"
#include "platform/window/window_sdl_support.h"

extern char** environ;

namespace zolt::window {
namespace {

namespace fs = std::filesystem;
using picture::find_font_files;
using picture::Fonts;
using picture::Picture;
using picture::read_png;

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

  Picture snapshot_of(FrontEnd& front, const std::string& path) {
    front.wait_input(0);   // the picture the program waits on is written
    Picture p;
    EXPECT_TRUE(read_png(path, p)) << path;
    return p;
  }

  std::string dir_;
  std::unique_ptr<Fonts> fonts_;
  ManualClock clock_;
};

TEST_F(WindowSdl, SnapshotsAreThePictureComposedFromTheModel) {
  WindowOptions options;
  options.snapshot_path = file("shot.png");
  auto front = test::offscreen_window(clock_, options);
  Screen s;
  draw_sample(s);
  front->present(s);
  EXPECT_EQ(snapshot_of(*front, options.snapshot_path).rgb, compose_picture(s, *fonts_, true).rgb);

  // F12 writes the picture as it is now.
  s.locate(10, 10);
  s.print("F12");
  front->present(s);
  fs::remove(options.snapshot_path);
  SDL_Event f12 = test::key_down(SDLK_F12);
  SDL_PushEvent(&f12);
  EXPECT_FALSE(front->take_key());
  Picture p;
  ASSERT_TRUE(read_png(options.snapshot_path, p));
  EXPECT_EQ(p.rgb, compose_picture(s, *fonts_, true).rgb);
  EXPECT_LT(fs::file_size(options.snapshot_path), 60u * 1024);
}

TEST_F(WindowSdl, F11TogglesFullScreen) {
  auto front = test::offscreen_window(clock_);
  Screen s;
  front->present(s);
  SDL_Window* window = nullptr;
  for (Uint32 id = 1; id < 100 && !window; ++id) window = SDL_GetWindowFromID(id);
  ASSERT_NE(window, nullptr);
  const auto full = [&] { return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP; };
  EXPECT_FALSE(full());
  for (const bool expected : {true, false}) {
    SDL_Event f11 = test::key_down(SDLK_F11);
    SDL_PushEvent(&f11);
    EXPECT_FALSE(front->take_key());   // the window's own key, not the menu's
    EXPECT_EQ(full(), expected);
  }
}

TEST_F(WindowSdl, AroundAnOutsideCommandTheConsoleShowsAndThePictureReturns) {
  WindowOptions options;
  options.snapshot_path = file("shot.png");
  auto front = test::offscreen_window(clock_, options);
  Screen s;
  draw_sample(s);
  front->present(s);
  const Picture before = snapshot_of(*front, options.snapshot_path);

  front->leave_full_screen();
  // Keys typed into the window while the command runs are not the menu's.
  SDL_Event key = test::key_down(SDLK_RETURN);
  SDL_PushEvent(&key);
  front->enter_full_screen();
  EXPECT_FALSE(front->take_key());
  front->present(s);
  EXPECT_EQ(snapshot_of(*front, options.snapshot_path).rgb, before.rgb);
}

TEST_F(WindowSdl, WithoutATerminalConsoleTextAndLinesAreInTheWindow) {
  auto front = test::offscreen_window(clock_);
  front->console_write("環境ファイルを作成してもいいですか？(N/else):");
  for (SDL_Keycode k : {SDLK_n, SDLK_o, SDLK_BACKSPACE, SDLK_RETURN}) {
    SDL_Event e = test::key_down(k);
    SDL_PushEvent(&e);
  }
  EXPECT_EQ(front->console_read_line(), "n");
  SDL_Event e = test::key_down(SDLK_ESCAPE);
  SDL_PushEvent(&e);
  EXPECT_EQ(front->console_read_key().code, "\x1b");
}

TEST_F(WindowSdl, WithoutATerminalAnOutsideProgramsOutputIsInTheWindow) {
  auto front = test::offscreen_window(clock_);
  Screen s;
  draw_sample(s);
  front->present(s);
  front->leave_full_screen();
  // The program writes UTF-8, as host programs do.
  const std::string hello(reinterpret_cast<const char*>(u8"こんにちは"));
  char* argv[] = {const_cast<char*>("/bin/echo"), const_cast<char*>(hello.c_str()), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
  ASSERT_EQ(waitpid(pid, nullptr, 0), pid);
  front->enter_full_screen();

  // F12 before the next present: the last picture shown, the console.
  ::setenv("HOME", dir_.c_str(), 1);
  SDL_Event f12 = test::key_down(SDLK_F12);
  SDL_PushEvent(&f12);
  EXPECT_FALSE(front->take_key());
  Picture p;
  ASSERT_TRUE(read_png(file("zolt-snapshot.png"), p));
  ConsoleArea expected;
  expected.write("こんにちは\n");
  expected.set_notice("外部プログラムを実行中です");
  Screen console;
  expected.draw(console);
  EXPECT_EQ(p.rgb, compose_picture(console, *fonts_, true).rgb);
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
    auto front = test::offscreen_window(clock_);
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

TEST(WindowChoice, WithoutADisplayOneLineSaysSoAndTheDefaultIsUsed) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) ::unsetenv(name);
  ::setenv("ZOLT_DISPLAY", "window", 1);
  ManualClock clock;
  ::testing::internal::CaptureStderr();
  auto front = make_front_end(clock, window::load_window_module);
  const std::string said = ::testing::internal::GetCapturedStderr();
  ::unsetenv("ZOLT_DISPLAY");
  EXPECT_EQ(said, "ZOLT_DISPLAY=window: no display (DISPLAY and WAYLAND_DISPLAY are unset); using the terminal\n");
  EXPECT_TRUE(front);
}

}  // namespace
}  // namespace zolt


namespace zolt::window {
namespace {

// Closing the window ends the program as Ctrl+C does: by SIGINT.
TEST(WindowCloseDeathTest, ClosingTheWindowEndsTheProgramAsCtrlCDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        ManualClock clock;
        auto front = test::offscreen_window(clock);
        Screen s;
        front->present(s);
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
        front->wait_input(100);
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGINT), "");
}

}  // namespace
}  // namespace zolt::window
