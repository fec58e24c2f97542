// The headless front end: a scripted keyboard, a clock that waiting moves,
// and a record of everything shown, sounded and written.
#include "platform/headless.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/console_io.h"

namespace zolt {

namespace {
constexpr std::int64_t MS_PER_DAY = 86'400'000;
}

HeadlessFrontEnd::HeadlessFrontEnd(Clock& clock) : clock_(clock) {}

void HeadlessFrontEnd::push_key(const std::string& code, std::uint8_t state) {
  keys_.push_back({std::nullopt, std::nullopt, std::nullopt, KeyEvent{code, state}});
}

void HeadlessFrontEnd::push_event(const KeyEvent& key) {
  keys_.push_back({std::nullopt, std::nullopt, std::nullopt, key});
}

void HeadlessFrontEnd::push_key_at(double at_seconds, const std::string& code, std::uint8_t state) {
  keys_.push_back({at_seconds, std::nullopt, std::nullopt, KeyEvent{code, state}});
}

void HeadlessFrontEnd::push_wait_ms(std::int64_t ms) {
  keys_.push_back({std::nullopt, std::max<std::int64_t>(ms, 0), std::nullopt, KeyEvent{}});
}

void HeadlessFrontEnd::push_line(const std::string& sjis_line) { lines_.push_back(sjis_line); }

std::size_t HeadlessFrontEnd::keys_left() const {
  return static_cast<std::size_t>(
      std::count_if(keys_.begin(), keys_.end(), [](const Scripted& s) { return !s.pause_ms; }));
}

std::int64_t HeadlessFrontEnd::now_ms() const { return to_serial_ms(clock_.now()); }

bool HeadlessFrontEnd::settle() {
  while (!keys_.empty()) {
    Scripted& front = keys_.front();
    if (!front.due_ms) {
      const std::int64_t now = now_ms();
      if (front.pause_ms) {
        front.due_ms = now + *front.pause_ms;
      } else if (front.at_seconds) {
        // On the day the key comes up; a time already past today is due.
        const std::int64_t midnight = now - (((now % MS_PER_DAY) + MS_PER_DAY) % MS_PER_DAY);
        front.due_ms = midnight + static_cast<std::int64_t>(*front.at_seconds * 1000.0 + 0.5);
      } else {
        return true;
      }
    }
    if (now_ms() < *front.due_ms) return false;
    if (!front.pause_ms) return true;
    keys_.pop_front();   // the pause is over
  }
  return false;
}

void HeadlessFrontEnd::exhausted() const {
  std::fflush(stdout);
  std::fputs("no more keys in ZOLT_KEYS\n", stderr);
  std::exit(3);
}

void HeadlessFrontEnd::pass_time(std::int64_t ms) {
  if (ms <= 0) return;
  auto* manual = dynamic_cast<ManualClock*>(&clock_);
  if (keys_.empty()) {
    if (real_time_) exhausted();
    if (manual) manual->advance_ms(ms);
    idle_ms_ += ms;
    if (idle_ms_ > idle_limit_ms_) {
      throw HeadlessStall("headless front end: no scripted key left after waiting " + std::to_string(idle_ms_) +
                          " ms");
    }
    return;
  }
  // The front step is armed (settle ran) and not yet due.
  const std::int64_t step = std::min(ms, std::max<std::int64_t>(*keys_.front().due_ms - now_ms(), 0));
  if (manual) {
    manual->advance_ms(step);
  } else if (real_time_) {
    timespec ts{static_cast<time_t>(step / 1000), static_cast<long>(step % 1000) * 1'000'000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
  } else {
    // This clock does not move by waiting: count it towards the stall.
    idle_ms_ += ms;
    if (idle_ms_ > idle_limit_ms_) {
      throw HeadlessStall("headless front end: the next scripted key never comes due");
    }
  }
}

// -- FrontEnd ---------------------------------------------------------------------

void HeadlessFrontEnd::present(const Screen&) {
  ++presents;
  full_screen = true;
}

bool HeadlessFrontEnd::wait_input(int timeout_ms) {
  if (settle()) return true;
  pass_time(timeout_ms);
  return settle();
}

std::optional<KeyEvent> HeadlessFrontEnd::take_key() {
  if (!settle()) return std::nullopt;
  KeyEvent key = std::move(keys_.front().key);
  keys_.pop_front();
  idle_ms_ = 0;
  return key;
}

void HeadlessFrontEnd::play(const Sound& sound) {
  sounds.push_back(sound.kind);
  tones.insert(tones.end(), sound.tones.begin(), sound.tones.end());
}

void HeadlessFrontEnd::leave_full_screen() {
  ++leaves;
  full_screen = false;
}

void HeadlessFrontEnd::enter_full_screen() {
  ++enters;
  full_screen = true;
}

void HeadlessFrontEnd::console_write(std::string_view sjis) {
  console.append(sjis);
  if (real_time_) {
    // Read by a person or kept in a log: shown as a UTF-8 terminal shows it,
    // wherever standard output goes.
    const std::string text = console_bytes(sjis, ConsoleForm{true, false});
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

std::string HeadlessFrontEnd::console_read_line() {
  if (lines_.empty()) return {};
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

// Waits for the next scripted key however long it takes to come due.
KeyEvent HeadlessFrontEnd::console_read_key() {
  for (;;) {
    if (auto key = take_key()) return *key;
    if (keys_.empty()) {
      if (real_time_) exhausted();
      throw HeadlessStall("headless front end: a key was read with no scripted key left");
    }
    if (!real_time_ && !dynamic_cast<ManualClock*>(&clock_)) {
      throw HeadlessStall("headless front end: the next scripted key never comes due");
    }
    pass_time(std::max<std::int64_t>(*keys_.front().due_ms - now_ms(), 1));
  }
}

}  // namespace zolt
