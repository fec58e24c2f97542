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
  // With a ManualClock, waiting advances it by the time waited (never beyond
  // the next scripted key's due time); with any other clock, waiting returns
  // at once, unless set_real_time is on.
  explicit HeadlessFrontEnd(Clock& clock);

  // -- script --------------------------------------------------------------
  void push_key(const std::string& code, std::uint8_t state = 0);
  // A key with everything a front end can tell of it (its digit key, pasted).
  void push_event(const KeyEvent& key);
  // A key that becomes available only when the clock reaches at (seconds
  // since midnight, same day or later as the clock runs).
  void push_key_at(double at_seconds, const std::string& code, std::uint8_t state = 0);
  void push_line(const std::string& sjis_line);   // for console_read_line
  std::size_t keys_left() const;   // keys still in the script (pauses not counted)
  // Simulated waiting allowed once the script is empty (default 48 hours).
  void set_idle_limit_ms(std::int64_t ms) { idle_limit_ms_ = ms; }
  // Lets time pass in the script: the step after the pause (a key, or the
  // end of the script) comes ms after the step before it was taken (for a
  // pause at the start, after the first look at the script).
  void push_wait_ms(std::int64_t ms);

  // Real time (the none front end of a real program, ZOLT_DISPLAY=none):
  // waiting sleeps on the host for the time waited (up to the next scripted
  // key's due time), console text also goes to standard output in UTF-8,
  // and when the script is exhausted and the program waits for a key,
  // "no more keys in ZOLT_KEYS" goes to standard error and the program ends
  // with exit status 3 (HeadlessStall is then never thrown).
  void set_real_time(bool on) { real_time_ = on; }

  // -- what happened -------------------------------------------------------
  using Tone = zolt::Tone;
  std::vector<Tone> tones;        // the tones of every sound, in order
  std::vector<SoundKind> sounds;  // the sounds played
  std::string console;            // everything written with console_write
  int presents = 0;
  int leaves = 0, enters = 0;
  bool full_screen = false;

  // -- FrontEnd ------------------------------------------------------------
  void present(const Screen& screen) override;
  bool wait_input(int timeout_ms) override;
  std::optional<KeyEvent> take_key() override;
  void play(const Sound& sound) override;
  void leave_full_screen() override;
  void enter_full_screen() override;
  void console_write(std::string_view sjis) override;
  std::string console_read_line() override;
  KeyEvent console_read_key() override;

 private:
  // One step of the script: a key (due at once, or at a time of the clock),
  // or a pause. A step's due time is fixed when it comes to the front.
  struct Scripted {
    std::optional<double> at_seconds;        // push_key_at
    std::optional<std::int64_t> pause_ms;    // push_wait_ms (no key)
    std::optional<std::int64_t> due_ms;      // serial ms (see to_serial_ms), once armed
    KeyEvent key;
  };
  std::int64_t now_ms() const;
  // Brings the script's front up to date: arms its due time, drops pauses
  // that have passed. True when a key is due now.
  bool settle();
  // Lets up to ms pass while waiting for the front step.
  void pass_time(std::int64_t ms);
  [[noreturn]] void exhausted() const;

  Clock& clock_;
  std::deque<Scripted> keys_;
  std::deque<std::string> lines_;
  std::int64_t idle_limit_ms_ = 48LL * 3600 * 1000;
  std::int64_t idle_ms_ = 0;
  bool real_time_ = false;
};

}  // namespace zolt
