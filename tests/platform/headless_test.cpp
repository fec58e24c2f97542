#include "platform/headless.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <time.h>

#include "platform/host.h"

namespace zolt {
namespace {

const std::string F1 = std::string("\0\x3B", 2);

// Milliseconds of the monotonic clock (<chrono> does not build with the
// Shift-JIS execution character set).
double steady_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

std::string working_directory() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? buf : "/";
}

// A Host over the headless front end and a manual clock. Drive C is the
// working directory, so that making the Dos changes no directory (nothing
// here touches the drive).
struct HeadlessHost : testing::Test {
  ManualClock clock{DateTime{2024, 5, 1, 12, 0, 0, 0}};
  HeadlessFrontEnd front{clock};
  std::string error;
  Dos dos{*DriveMap::parse("C=" + working_directory(), "/", error)};
  RecordingProcesses processes;
  Host host{dos, front, clock, processes};
};

TEST_F(HeadlessHost, KeysComeInOrderWithTheirShiftState) {
  front.push_key("a");
  front.push_key(F1, key_state::shift | key_state::ctrl);
  front.push_key("☆");
  EXPECT_EQ(front.keys_left(), 3u);

  EXPECT_EQ(host.read_key(), "a");
  EXPECT_EQ(host.shift_state(), 0);
  EXPECT_EQ(host.read_key(), F1);
  EXPECT_EQ(host.shift_state(), key_state::shift | key_state::ctrl);
  EXPECT_EQ(host.read_key(), "☆");
  EXPECT_EQ(host.shift_state(), 0);
  EXPECT_EQ(front.presents, 3) << "every read_key shows the screen first";

  front.push_key("b", key_state::caps);
  EXPECT_EQ(host.read_key(), "b");
  EXPECT_EQ(host.read_key(), "");
  EXPECT_EQ(host.shift_state(), key_state::caps) << "no key: the state of the last one stays";
}

TEST_F(HeadlessHost, WaitingAdvancesTheManualClockByTheTimeWaited) {
  host.wait_for_input(30);
  EXPECT_EQ(clock.now().millisecond, 30);
  host.wait_for_input(5000);   // a poll never waits longer than 100 ms
  EXPECT_EQ(clock.now().millisecond, 130);
  EXPECT_FALSE(front.wait_input(0));
  EXPECT_EQ(clock.now().millisecond, 130) << "0 only looks";
  EXPECT_EQ(front.presents, 2);

  front.push_key("x");
  EXPECT_TRUE(front.wait_input(50));
  EXPECT_EQ(clock.now().millisecond, 130) << "a key waiting ends the wait at once";
}

TEST_F(HeadlessHost, AKeyDueAtATimeComesExactlyThen) {
  front.push_key_at(12 * 3600 + 1.0, "late");   // 12:00:01
  front.push_key("next");
  EXPECT_EQ(host.read_key(), "") << "not due yet, and it holds back the keys after it";
  int waits = 0;
  while (!front.wait_input(30)) ++waits;
  EXPECT_EQ(waits, 33);
  EXPECT_EQ(clock.now().hhmmss(), "12:00:01");
  EXPECT_EQ(clock.now().millisecond, 0) << "the last wait stops at the due time";
  EXPECT_EQ(host.read_key(), "late");
  EXPECT_EQ(host.read_key(), "next");

  front.push_key_at(11 * 3600, "past");           // already past today: due at once
  EXPECT_EQ(host.read_key(), "past");
}

TEST_F(HeadlessHost, APauseLetsTimePassAfterThePreviousKey) {
  front.push_key("1");
  front.push_wait_ms(1000);
  front.push_key("2");
  EXPECT_EQ(front.keys_left(), 2u);
  clock.advance_ms(5000);               // before the first key is taken: no matter
  EXPECT_EQ(host.read_key(), "1");
  EXPECT_EQ(host.read_key(), "");
  clock.advance_ms(999);
  EXPECT_EQ(host.read_key(), "");
  clock.advance_ms(1);
  EXPECT_EQ(host.read_key(), "2");
}

TEST_F(HeadlessHost, WaitingPastTheIdleLimitWithNoKeysLeftStalls) {
  front.set_idle_limit_ms(1000);
  for (int i = 0; i < 20; ++i) front.wait_input(50);   // exactly the limit
  EXPECT_THROW(front.wait_input(50), HeadlessStall);

  // A key taken starts the count again.
  front.push_key("k");
  EXPECT_EQ(host.read_key(), "k");
  for (int i = 0; i < 20; ++i) front.wait_input(50);
  EXPECT_THROW(front.wait_input(50), HeadlessStall);
  EXPECT_THROW(front.console_read_key(), HeadlessStall);
}

TEST_F(HeadlessHost, ConsoleToneAndFullScreenAreRecorded) {
  front.push_line("ECHO");
  front.push_key_at(13 * 3600, "y", key_state::shift);
  host.console_write("メッセージ\r\n");
  host.play(sounds::key_click);
  host.play(sounds::error_beep);
  front.leave_full_screen();
  EXPECT_FALSE(front.full_screen);
  front.enter_full_screen();

  EXPECT_EQ(front.console, "メッセージ\r\n");
  ASSERT_EQ(front.tones.size(), 4u);
  EXPECT_EQ(front.tones[0].frequency_hz, 900);
  EXPECT_EQ(front.tones[1].frequency_hz, 1000);
  EXPECT_EQ(front.tones[2].frequency_hz, 0);
  EXPECT_EQ(front.tones[3].frequency_hz, 1000);
  EXPECT_EQ(front.sounds, (std::vector<SoundKind>{SoundKind::key_click, SoundKind::error_beep}));
  EXPECT_EQ(front.leaves, 1);
  EXPECT_EQ(front.enters, 1);
  EXPECT_TRUE(front.full_screen);
  EXPECT_EQ(front.console_read_line(), "ECHO");
  EXPECT_EQ(front.console_read_line(), "") << "no line left";

  const KeyEvent key = front.console_read_key();   // waits an hour for it
  EXPECT_EQ(key.code, "y");
  EXPECT_EQ(key.state, key_state::shift);
  EXPECT_EQ(clock.now().hhmmss(), "13:00:00");
}

TEST(HeadlessOtherClock, WaitingReturnsAtOnceAndStillStalls) {
  SystemClock clock;
  HeadlessFrontEnd front(clock);
  front.set_idle_limit_ms(200);
  const double start = steady_ms();
  EXPECT_FALSE(front.wait_input(100));
  EXPECT_FALSE(front.wait_input(100));
  EXPECT_LT(steady_ms() - start, 100.0);
  EXPECT_THROW(front.wait_input(100), HeadlessStall);
}

TEST(HeadlessRealTime, WaitingSleepsAndAnExhaustedScriptEndsTheProgram) {
  SystemClock clock;
  HeadlessFrontEnd front(clock);
  front.set_real_time(true);
  front.push_wait_ms(60'000);
  front.push_key("never");
  const double start = steady_ms();
  EXPECT_FALSE(front.wait_input(40));
  EXPECT_GE(steady_ms() - start, 35.0) << "really slept";

  HeadlessFrontEnd empty(clock);
  empty.set_real_time(true);
  EXPECT_FALSE(empty.wait_input(0)) << "just looking is not waiting";
  EXPECT_EXIT(empty.wait_input(50), testing::ExitedWithCode(3), "no more keys in ZOLT_KEYS");
}

}  // namespace
}  // namespace zolt

namespace zolt {
namespace {

// make_front_end reads the environment: each case sets what it needs and
// puts it back.
class FrontEndChoice : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolt_keys_XXXXXX";
    const int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    keys_file_ = tmpl;
  }
  void TearDown() override {
    unsetenv("ZOLT_DISPLAY");
    unsetenv("ZOLT_KEYS");
    unlink(keys_file_.c_str());
  }
  void write_keys(const char8_t* text) {
    FILE* f = std::fopen(keys_file_.c_str(), "wb");
    std::fputs(reinterpret_cast<const char*>(text), f);
    std::fclose(f);
    setenv("ZOLT_KEYS", keys_file_.c_str(), 1);
  }
  SystemClock clock_;
  std::string keys_file_;
};

TEST_F(FrontEndChoice, NoneTakesItsKeysFromTheScriptOfZoltKeys) {
  setenv("ZOLT_DISPLAY", "none", 1);
  write_keys(u8"S-F1\nTEXT:☆\nLINE:はい\n");
  auto front = make_front_end(clock_);
  auto* headless = dynamic_cast<HeadlessFrontEnd*>(front.get());
  ASSERT_NE(headless, nullptr);
  EXPECT_EQ(headless->keys_left(), 2u);
  auto key = front->take_key();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->code, F1);
  EXPECT_EQ(key->state, key_state::shift);
  EXPECT_EQ(front->take_key()->code, "☆");
  EXPECT_EQ(front->console_read_line(), "はい");
  EXPECT_EXIT(front->wait_input(10), testing::ExitedWithCode(3), "no more keys in ZOLT_KEYS");
}

TEST_F(FrontEndChoice, ABadScriptEndsTheProgramNamingTheLine) {
  setenv("ZOLT_DISPLAY", "none", 1);
  write_keys(u8"RETURN\nRETRUN\n");
  EXPECT_EXIT(make_front_end(clock_), testing::ExitedWithCode(1), "line 2: unknown key \"RETRUN\"");
  setenv("ZOLT_KEYS", "/no/such/keys", 1);
  EXPECT_EXIT(make_front_end(clock_), testing::ExitedWithCode(1), "/no/such/keys");
}

TEST_F(FrontEndChoice, WindowAndUnknownValuesFallBackToTheDefault) {
  for (const char* value : {"window", "vga"}) {
    setenv("ZOLT_DISPLAY", value, 1);
    testing::internal::CaptureStderr();
    auto front = make_front_end(clock_);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(value), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
    const bool headless = dynamic_cast<HeadlessFrontEnd*>(front.get()) != nullptr;
    EXPECT_EQ(headless, !isatty(STDOUT_FILENO)) << value;
  }
}

}  // namespace
}  // namespace zolt
