// The built-in screen saver with fixed random sequences: the rounding, the
// moves and bounces of both patterns, the end test and the keys discarded.
#include "menu/screens/info/screen_saver.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "menu/screen_recorder.h"
#include "menu/ui/keys.h"
#include "platform/screen.h"

namespace zolt {
namespace {

// Numbers from a list, then `rest` for ever; counts the numbers taken.
struct Sequence {
  std::vector<double> first;
  double rest = 0.5;
  std::size_t taken = 0;
  saver::Random random() {
    return [this] { return taken < first.size() ? first[taken++] : (++taken, rest); };
  }
};

TEST(ScreenSaver, NearestGoesHalfwayToTheEvenNeighbour) {
  const struct { double v; int n; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-4.5, -4}, {2.4999, 2}, {2.5001, 3}, {638.5, 638}, {5.0, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(saver::nearest(c.v), c.n) << c.v;
}

TEST(ScreenSaver, ProgramGeneratorGivesNumbersBelowOne) {
  test::RecordedMenu menu;
  const saver::Random rnd = saver::program_random(menu.state);
  for (int i = 0; i < 1000; ++i) {
    const double v = rnd();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

TEST(ScreenSaver, PolygonCornersMoveBounceAndOneThatStartsStillStaysStill) {
  // Corner 1 at (320, 200) without velocity; corner 2 at x 639 moving right
  // by 4; the others at (64, 40) moving by (-3, -3); every colour and
  // bounce speed from 0.5.
  Sequence seq;
  seq.first = {0.5, 0.5, 0.5, 0.5, 0.9995, 0.5, 0.9, 0.5};
  for (int k = 3; k <= 9; ++k) seq.first.insert(seq.first.end(), {0.1, 0.1, 0.2, 0.2});
  const saver::Random rnd = seq.random();
  saver::PolygonPattern polygon;
  polygon.set_up(rnd);
  EXPECT_EQ(polygon.corners[1].x, 640);   // nearest(639.68)
  EXPECT_EQ(polygon.corners[1].dx, 4);
  EXPECT_EQ(polygon.corners[2].dx, -3);

  Screen screen;
  polygon.frame(screen, rnd);
  // Not clamped: corner 2 went on to 644 and turns round at speed 4
  // (nearest(0.5 * 5 + 1) = nearest(3.5) = 4).
  EXPECT_EQ(polygon.corners[1].x, 644);
  EXPECT_EQ(polygon.corners[1].dx, -4);
  // The outline is drawn in colour nearest(0.5 * 7 + 1) = 4 through corner 1.
  EXPECT_EQ(screen.pixel(0, 320, 200), 4);

  for (int frame = 0; frame < 500; ++frame) polygon.frame(screen, rnd);
  EXPECT_EQ(polygon.corners[0].x, 320);
  EXPECT_EQ(polygon.corners[0].y, 200);
  EXPECT_EQ(polygon.corners[0].dx, 0);
  EXPECT_EQ(polygon.corners[0].dy, 0);
  EXPECT_EQ(screen.pixel(0, 320, 200), 4);
  // Corner 3 went below 0 and bounced back into the plane.
  EXPECT_GT(polygon.corners[2].dx, 0);
  EXPECT_GT(polygon.corners[2].dy, 0);
}

TEST(ScreenSaver, PolygonErasesItsOldOutline) {
  Sequence seq;
  // Corner 1 at (64, 40) moving by (4, 0); all others at (320, 200) still.
  seq.first = {0.1, 0.1, 0.9, 0.5};
  const saver::Random rnd = seq.random();
  saver::PolygonPattern polygon;
  polygon.set_up(rnd);
  Screen screen;
  polygon.frame(screen, rnd);
  EXPECT_EQ(screen.pixel(0, 68, 40), 4);
  polygon.frame(screen, rnd);
  EXPECT_EQ(screen.pixel(0, 68, 40), 0);
  EXPECT_EQ(screen.pixel(0, 72, 40), 4);
}

TEST(ScreenSaver, LineCoordinatesThatCrossAnEdgeComeBackOntoIt) {
  struct Case {
    int coordinate;   // 0 x1, 1 y1, 2 x2, 3 y2
    int value, velocity;
    int after, velocity_sign;
  };
  const Case cases[] = {
      {0, 630, 9, 638, -1},    // reaches 639
      {2, 635, 9, 638, -1},    // beyond it
      {0, 629, 9, 638, 1},     // 638 is inside: nothing happens
      {1, 395, 4, 398, -1},    // reaches 399
      {3, 390, 11, 398, -1},
      {1, 390, 8, 398, 1},
      {2, 5, -5, 1, 1},        // reaches 0
      {3, 3, -6, 1, 1},        // below it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "coordinate " << c.coordinate << " at " << c.value << " moving " << c.velocity);
    Sequence seq;
    const saver::Random rnd = seq.random();
    saver::LinePattern lines;
    lines.set_up(rnd);
    lines.segments[4].c[static_cast<std::size_t>(c.coordinate)] = c.value;
    lines.segments[4].d[static_cast<std::size_t>(c.coordinate)] = c.velocity;
    Screen screen;
    lines.frame(screen, rnd);
    EXPECT_EQ(lines.segments[4].c[static_cast<std::size_t>(c.coordinate)], c.after);
    const int d = lines.segments[4].d[static_cast<std::size_t>(c.coordinate)];
    if (c.velocity_sign < 0) {
      EXPECT_EQ(d, -4);   // -nearest(0.5 * 5 + 1)
    } else {
      EXPECT_GT(d, 0);
    }
  }
}

TEST(ScreenSaver, LinesStartInsideFourHundredAndComeBackOffTheBottom) {
  Sequence seq;
  seq.rest = 0.999;
  const saver::Random rnd = seq.random();
  saver::LinePattern lines;
  lines.set_up(rnd);
  EXPECT_EQ(seq.taken, 72u);
  EXPECT_EQ(lines.segments[8].c[0], 400);   // x too
  EXPECT_EQ(lines.segments[8].d[3], 11);
  Screen screen;
  lines.frame(screen, rnd);
  EXPECT_EQ(lines.segments[8].c[0], 411);
  EXPECT_EQ(lines.segments[8].c[1], 398);   // y 411 came back onto 398
  EXPECT_EQ(screen.pixel(0, 411, 398), 8);  // drawn in nearest(0.999 * 7 + 1)
}

class SaverRun : public ::testing::Test {
 protected:
  // A fresh menu for each test, and for each case of a table (restart).
  std::unique_ptr<test::RecordedMenu> current = std::make_unique<test::RecordedMenu>();
  test::RecordedMenu& menu() { return *current; }
  void restart() {
    current = std::make_unique<test::RecordedMenu>();
    SetUp();
  }
  MenuState& state() { return menu().state; }
  Screen& screen() { return menu().host.screen; }
  void SetUp() override {
    menu().world.clock.set(DateTime{2026, 12, 20, 10, 0, 0, 0});
    state().settings.timedLaunch = "23:5911";
    // The menu as the saver finds it: something on page 0 and the text,
    // the clean background on page 1.
    screen().set_active_page(1);
    screen().fill_rectangle(0, 0, 639, 399, 13);
    screen().set_active_page(0);
    screen().fill_rectangle(0, 0, 639, 399, 13);
    screen().locate(2, 10);
    screen().print("MENU");
  }
  // Frames drawn, from the numbers taken: the pattern's choice, its set-up,
  // one colour per line and frame (no corner or coordinate reaches an edge).
  static std::size_t polygon_frames(const Sequence& s) { return (s.taken - 1 - 36) / 9; }
  static std::size_t line_frames(const Sequence& s) { return (s.taken - 1 - 72) / 9; }

  void expect_cleared() {
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(screen().row_text(row), std::string(80, ' ')) << row;
    EXPECT_EQ(screen().shown_page(), 0);
    EXPECT_EQ(screen().active_page(), 0);
    for (int y = 0; y < 400; y += 7)
      for (int x = 0; x < 640; x += 5) ASSERT_EQ(screen().pixel(0, x, y), 0) << x << "," << y;
    EXPECT_EQ(screen().pixel(1, 320, 200), 13);   // the clean background stays on page 1
  }
};

TEST_F(SaverRun, AKeyEndsItAfterTheFrameAndEveryKeyIsDiscarded) {
  // Polygon (0.0); every corner at (320, 200) still. Three keys arrive one
  // second after the start; the frame delay is 50 ms, so 20 frames pass.
  for (int i = 0; i < 3; ++i) menu().front.inner.push_key(KEY_ESC);   // typed ahead: discarded at the start
  menu().front.inner.push_wait_ms(1000);
  menu().front.inner.push_key("a");
  menu().front.inner.push_key(KEY_RETURN);
  menu().front.inner.push_key(KEY_ESC);
  Sequence seq;
  seq.first = {0.0};
  saver::run(state(), seq.random());
  EXPECT_EQ(polygon_frames(seq), static_cast<std::size_t>(1000 / saver::POLYGON_FRAME_MS));
  EXPECT_EQ(menu().front.inner.keys_left(), 0u);
  // The keys typed ahead were discarded on a cleared screen; the key that
  // ended the saver was taken with the last frame on screen.
  EXPECT_EQ(menu().shown(0).row_text(2), std::string(80, ' '));
  EXPECT_EQ(menu().shown(0).pixel(0, 320, 200), 0);
  EXPECT_EQ(menu().shown(3).pixel(0, 320, 200), 4);
  expect_cleared();
}

// The frame that a key ends is a whole frame, and a grace follows it: keys
// that arrive until then are discarded with the waking key, later ones are
// left for the menu(). The saver stays on screen meanwhile.
TEST_F(SaverRun, KeysDuringTheRestOfTheWakingFrameAndItsGraceAreDiscarded) {
  const struct {
    const char* what;
    double pattern;          // 0.0 polygon (50 ms frames), 0.5 lines (15 ms)
    std::int64_t wake_ms;    // the waking key, after the start
    std::int64_t second_ms;  // a second key, after the waking one
    bool second_discarded;
  } cases[] = {
      {"polygon, 10 ms after a key at a frame's end", 0.0, 1000, 10, true},
      {"polygon, the last moment of the grace", 0.0, 1000, saver::WAKE_GRACE_MS - 1, true},
      {"polygon, after the grace", 0.0, 1000, saver::WAKE_GRACE_MS + 1, false},
      {"polygon, a key in mid-frame: the rest of the frame counts", 0.0, 1020,
       saver::POLYGON_FRAME_MS - 20 + saver::WAKE_GRACE_MS - 1, true},
      {"polygon, a key in mid-frame, after the grace", 0.0, 1020,
       saver::POLYGON_FRAME_MS - 20 + saver::WAKE_GRACE_MS + 1, false},
      {"lines, 10 ms after", 0.5, 300, 10, true},
      {"lines, after the grace", 0.5, 300, saver::LINES_FRAME_MS + saver::WAKE_GRACE_MS + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    menu().front.inner.push_wait_ms(c.wake_ms);
    menu().front.inner.push_key(KEY_RETURN);
    menu().front.inner.push_wait_ms(c.second_ms);
    menu().front.inner.push_key(KEY_RETURN);
    const std::int64_t start = to_serial_ms(menu().world.clock.now());
    Sequence seq;
    seq.first = {c.pattern};
    saver::run(state(), seq.random());
    EXPECT_EQ(menu().front.inner.keys_left(), c.second_discarded ? 0u : 1u);
    // Both keys were taken with the saver's last frame on screen.
    if (c.second_discarded) {
      ASSERT_EQ(menu().front.at_key.size(), 2u);
      EXPECT_EQ(menu().shown(1).row_text(2), std::string(80, ' '));
    }
    // The saver returned once the frame and the grace were over, not later.
    const std::int64_t frame_ms = c.pattern < 0.3 ? saver::POLYGON_FRAME_MS : saver::LINES_FRAME_MS;
    const std::int64_t ended = to_serial_ms(menu().world.clock.now()) - start;
    EXPECT_LE(ended, c.wake_ms + frame_ms + saver::WAKE_GRACE_MS);
    expect_cleared();
  }
}

TEST_F(SaverRun, LinePatternRunsWithItsShorterFrameDelay) {
  menu().front.inner.push_wait_ms(300);
  menu().front.inner.push_key(" ");
  Sequence seq;
  seq.first = {0.5};   // k = 2: the lines
  saver::run(state(), seq.random());
  EXPECT_EQ(line_frames(seq), static_cast<std::size_t>(300 / saver::LINES_FRAME_MS));
  EXPECT_EQ(menu().front.inner.keys_left(), 0u);
  expect_cleared();
}

TEST_F(SaverRun, TheTimedLaunchMinuteEndsItAfterOneFrame) {
  for (const char* timed : {"10:0011", "10:00"}) {
    SCOPED_TRACE(timed);
    state().settings.timedLaunch = timed;
    state().timedLaunchArmed = 0;   // switched off: the minute still counts
    Sequence seq;
    seq.first = {0.9};
    saver::run(state(), seq.random());
    EXPECT_EQ(line_frames(seq), 1u);
    expect_cleared();
  }
}

TEST_F(SaverRun, RunsOnTheProgramGenerator) {
  menu().front.inner.push_wait_ms(500);
  menu().front.inner.push_key("x");
  run_builtin_saver(state());
  EXPECT_EQ(menu().front.inner.keys_left(), 0u);
  int drawn = 0;   // the frame on screen when the key was taken
  for (int y = 0; y < 400; ++y)
    for (int x = 0; x < 640; ++x) drawn += menu().shown(0).pixel(0, x, y) != 0;
  EXPECT_GT(drawn, 100);
  expect_cleared();
}

}  // namespace
}  // namespace zolt
