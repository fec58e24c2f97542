// A front end shows the screen model and delivers keys and tones. There are
// three: terminal (the default on a terminal), window (ZOLT_DISPLAY=window)
// and none (headless, for tests). The choice is made in one place only:
// make_front_end in host.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"
#include "platform/screen.h"

namespace zolt {

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // Shows the screen model as it is now (entering the full screen the first
  // time). Writes only what changed since the last call.
  virtual void present(const Screen& screen) = 0;
  // Waits up to timeout_ms (0 = just look) for a key to be available; true
  // when one is. Never consumes it.
  virtual bool wait_input(int timeout_ms) = 0;
  // Takes the next key, if any, without waiting.
  virtual std::optional<KeyEvent> take_key() = 0;

  // A tone of frequency_hz for units duration units (0 Hz = a rest).
  virtual void tone(int frequency_hz, int units) = 0;

  // Around every outside command: leave the full screen so that the command
  // owns the terminal, and come back (the next present repaints everything).
  virtual void leave_full_screen() = 0;
  virtual void enter_full_screen() = 0;

  // Console text outside the full screen (messages, prompts). Shift-JIS in,
  // shown as the front end can; plain console text scrolls.
  virtual void console_write(std::string_view sjis) = 0;
  // One line typed with echo, ended by RETURN (without it), in Shift-JIS.
  virtual std::string console_read_line() = 0;
  // One key press without echo.
  virtual KeyEvent console_read_key() = 0;
};

}  // namespace zolt
