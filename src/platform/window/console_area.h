// The window's console area: console text (messages, prompts) when the
// menu was started without a terminal, and the notice that an outside
// program has the console. Plain console text scrolls.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace zolt::window {

class ConsoleArea {
 public:
  // Appends Shift-JIS text: CR LF, LF and CR end a line, BS takes back the
  // last character; other bytes below 20h are dropped.
  void write(std::string_view sjis);
  // The notice on the bottom row ("" for none).
  void set_notice(std::string sjis) { notice_ = std::move(sjis); }
  // The console as a screen: rows 1-24 the last lines of text, white on
  // black, row 25 the notice in yellow.
  void draw(Screen& screen) const;

 private:
  std::deque<std::string> lines_ = std::deque<std::string>(1);
  std::string notice_;
};

}  // namespace zolt::window
