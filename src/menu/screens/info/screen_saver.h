// The built-in screen saver: moving coloured lines on the graphic plane until
// a key is pressed or the minute of the timed launch comes.
#pragma once

#include <array>
#include <functional>

namespace zolt {

struct MenuState;
class Screen;

// Clears the screen, runs one of the two patterns (the polygon with one
// chance in three, else the lines) and clears the screen again; the keys that
// ended it are discarded. The caller redraws the menu.
void run_builtin_saver(MenuState& state);

namespace saver {

// A random number in [0, 1): a fresh one at every call.
using Random = std::function<double()>;

// The program's generator as uniform numbers in [0, 1) (32 bits of it).
Random program_random(MenuState& state);

// The nearest integer; a value exactly halfway goes to the even neighbour.
int nearest(double v);

// The frame delays that stand for the counting waits of 10000 and 3000
// (milliseconds, in the same ratio).
inline constexpr int POLYGON_FRAME_MS = 50;
inline constexpr int LINES_FRAME_MS = 15;

// After the frame that a key ends, keys are discarded for this long too
// (milliseconds): longer than the gap between the two presses of a double
// press (well under 200 ms even when slow), as long as the shortest usual
// delay before a held key repeats, and short enough that the menu answers
// the next key meant for it without a noticeable pause.
inline constexpr int WAKE_GRACE_MS = 250;

// Nine corners, each with a position and a velocity; frame () erases the
// closed outline, moves the corners (bouncing, never clamped) and draws the
// outline again, one colour per line.
struct PolygonPattern {
  struct Corner { int x, y, dx, dy; };
  std::array<Corner, 9> corners{};

  void set_up(const Random& rnd);
  void frame(Screen& screen, const Random& rnd);
};

// Nine segments of four coordinates (x1, y1, x2, y2), each with its own
// velocity; frame () erases, moves and redraws one segment after the other.
struct LinePattern {
  struct Segment {
    std::array<int, 4> c;   // x1, y1, x2, y2
    std::array<int, 4> d;   // their velocities
  };
  std::array<Segment, 9> segments{};

  void set_up(const Random& rnd);
  void frame(Screen& screen, const Random& rnd);
};

// The whole run with a given random source (run_builtin_saver uses the
// program's generator).
void run(MenuState& state, const Random& rnd);

}  // namespace saver

}  // namespace zolt
