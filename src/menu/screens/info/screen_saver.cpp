// The built-in screen saver.
//
// The pace: on the PC-98 each frame began with a counting loop (to 10000 for
// the polygon, to 3000 for the lines), whose speed depended on the processor.
// Here each frame begins with a frame delay in the same ratio, 50 ms for the
// polygon (20 frames a second) and 15 ms for the lines (about 67): the
// delay is a wait in the front end for input, so the saver uses no processor
// time between frames, and a key cuts the wait short (the frame is then drawn
// and the end test takes the key).
//
// Waking: the key that ends the saver ends it at the end of its frame, and
// the frame is a whole frame: every key that arrives before the frame's time
// is over, and in a grace of WAKE_GRACE_MS after it, is discarded with the
// last frame still on screen; only then is the screen cleared and the menu
// comes back. So several keys pressed to wake the screen (RETURN twice, say)
// are all discarded, however they fall against the frames.
#include "menu/screens/info/screen_saver.h"

#include <cmath>
#include <cstdint>

#include "menu/model/menu_state.h"
#include "menu/ui/keys.h"
#include "menu/ui/window.h"

namespace zolt {

namespace saver {

Random program_random(MenuState& state) {
  return [&state] { return static_cast<double>(state.random()) / 4294967296.0; };
}

int nearest(double v) {
  const double below = std::floor(v);
  const double fraction = v - below;
  double result = below;
  const bool odd = static_cast<long long>(below) % 2 != 0;   // (no fmod: the menu needs no maths library)
  if (fraction > 0.5 || (fraction == 0.5 && odd)) result = below + 1.0;
  return static_cast<int>(result);
}

namespace {

// A colour from 1 to 8.
int colour(const Random& rnd) { return nearest(rnd() * 7 + 1); }
// A speed from 1 to 6.
int speed(const Random& rnd) { return nearest(rnd() * 5 + 1); }

}  // namespace

void PolygonPattern::set_up(const Random& rnd) {
  for (Corner& c : corners) {
    c.x = nearest(rnd() * 640);
    c.y = nearest(rnd() * 400);
    c.dx = nearest(rnd() * 10 - 5);
    c.dy = nearest(rnd() * 10 - 5);
  }
}

void PolygonPattern::frame(Screen& screen, const Random& rnd) {
  const auto outline = [&](auto colour_of) {
    for (std::size_t k = 0; k < corners.size(); ++k) {
      const Corner& a = corners[k];
      const Corner& b = corners[(k + 1) % corners.size()];
      screen.line(a.x, a.y, b.x, b.y, colour_of());
    }
  };
  outline([] { return 0; });
  for (Corner& c : corners) {
    c.x += c.dx;
    c.y += c.dy;
    if (c.x <= 0) c.dx = speed(rnd);
    if (c.y <= 0) c.dy = speed(rnd);
    if (c.x >= 639) c.dx = -speed(rnd);
    if (c.y >= 399) c.dy = -speed(rnd);
  }
  outline([&] { return colour(rnd); });
}

void LinePattern::set_up(const Random& rnd) {
  // Coordinate by coordinate, and within each segment by segment; the x
  // coordinates too start inside 0 to 400.
  for (std::size_t a = 0; a < 4; ++a) {
    for (Segment& s : segments) {
      s.c[a] = nearest(rnd() * 400);
      s.d[a] = nearest(rnd() * 10 + 1);
    }
  }
}

void LinePattern::frame(Screen& screen, const Random& rnd) {
  for (Segment& s : segments) {
    screen.line(s.c[0], s.c[1], s.c[2], s.c[3], 0);
    for (std::size_t a = 0; a < 4; ++a) {
      int& c = s.c[a];
      int& d = s.d[a];
      c += d;
      if (c <= 0) {
        d = speed(rnd);
        c = 1;
      }
      const bool is_x = a % 2 == 0;
      const int edge = is_x ? 639 : 399;
      if (c >= edge) {
        d = -speed(rnd);
        c = edge - 1;
      }
    }
    screen.line(s.c[0], s.c[1], s.c[2], s.c[3], colour(rnd));
  }
}

namespace {

std::int64_t now_ms(const MenuState& state) { return to_serial_ms(state.host.clock.now()); }

enum class End { no, key, timed_minute };

// At the end of every frame: a key, or the minute of timedLaunch (whether or
// not the timed launch is switched on).
End end_test(MenuState& state) {
  if (!read_key(state).empty()) return End::key;
  if (state.host.clock.now().hhmmss().substr(0, 5) == state.settings.timedLaunch.substr(0, 5)) {
    return End::timed_minute;
  }
  return End::no;
}

// Discards every key until the clock reaches deadline_ms. A clock set back
// meanwhile cannot hold the menu longer than longest_ms.
void discard_keys_until(MenuState& state, std::int64_t deadline_ms, std::int64_t longest_ms) {
  for (;;) {
    flush_keys(state);
    const std::int64_t left = deadline_ms - now_ms(state);
    if (left <= 0 || left > longest_ms) return;
    state.host.wait_for_input(static_cast<int>(left));
  }
}

template <typename Pattern>
void animate(MenuState& state, const Random& rnd, int frame_ms) {
  Pattern pattern;
  pattern.set_up(rnd);
  for (;;) {
    const std::int64_t frame_start = now_ms(state);
    state.host.wait_for_input(frame_ms);
    pattern.frame(state.host.screen, rnd);
    const End end = end_test(state);
    if (end == End::no) continue;
    if (end == End::key) discard_keys_until(state, frame_start + frame_ms + WAKE_GRACE_MS, frame_ms + WAKE_GRACE_MS);
    return;
  }
}

}  // namespace

void run(MenuState& state, const Random& rnd) {
  clear_shown_page(state);
  flush_keys(state);
  const int k = static_cast<int>(rnd() * 3 + 1);
  if (k == 1) {
    animate<PolygonPattern>(state, rnd, POLYGON_FRAME_MS);
  } else {
    animate<LinePattern>(state, rnd, LINES_FRAME_MS);
  }
  clear_shown_page(state);
  flush_keys(state);
}

}  // namespace saver

void run_builtin_saver(MenuState& state) { saver::run(state, saver::program_random(state)); }

}  // namespace zolt
