// The headless front end (ZOLT_DISPLAY=none, and every test): keys from a
// script, a settable clock that waiting advances, tones and console text
// recorded, the screen readable through the Host's Screen.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/frontend.h"

namespace zolt {

// Thrown by a headless wait when the script has run out and the program keeps
// waiting past the idle limit: a test that forgot a key fails instead of
// hanging. Never thrown by the other front ends.
struct HeadlessStall : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class HeadlessFrontEnd final : public FrontEnd {
 public:
  // With a ManualClock, waiting advances it by the time waited; with any other
  // clock, waiting returns at once.
  explicit HeadlessFrontEnd(Clock& clock);

  // -- script --------------------------------------------------------------
  void push_key(const std::string& code, std::uint8_t state = 0);
  // A key that becomes available only when the clock reaches at (seconds
  // since midnight, same day or later as the clock runs).
  void push_key_at(double at_seconds, const std::string& code, std::uint8_t state = 0);
  void push_line(const std::string& sjis_line);   // for console_read_line
  std::size_t keys_left() const { return keys_.size(); }
  // Simulated waiting allowed once the script is empty (default 48 hours).
  void set_idle_limit_ms(std::int64_t ms) { idle_limit_ms_ = ms; }

  // -- what happened -------------------------------------------------------
  struct Tone { int frequency_hz; int units; };
  std::vector<Tone> tones;
  std::string console;            // everything written with console_write
  int presents = 0;
  int leaves = 0, enters = 0;
  bool full_screen = false;

  // -- FrontEnd ------------------------------------------------------------
  void present(const Screen& screen) override;
  bool wait_input(int timeout_ms) override;
  std::optional<KeyEvent> take_key() override;
  void tone(int frequency_hz, int units) override;
  void leave_full_screen() override;
  void enter_full_screen() override;
  void console_write(std::string_view sjis) override;
  std::string console_read_line() override;
  KeyEvent console_read_key() override;

 private:
  struct Scripted { std::optional<double> at; KeyEvent key; };
  bool key_due() const;

  Clock& clock_;
  std::deque<Scripted> keys_;
  std::deque<std::string> lines_;
  std::int64_t idle_limit_ms_ = 48LL * 3600 * 1000;
  std::int64_t idle_ms_ = 0;
};

}  // namespace zolt
