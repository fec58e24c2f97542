// The text that outside programs write to the window's console terminal, as
// the terminal emulator reads it: UTF-8 as it is, and Shift-JIS (which DOS
// programs and a console set to ZOLT_CONSOLE=sjis write) turned into UTF-8.
// Where bytes are valid UTF-8 they are taken as UTF-8; every other byte
// sequence is read as Shift-JIS (CP932), a byte without a character there
// as U+FFFD. A sequence cut at the end of one write is completed by the next.
#pragma once

#include <string>
#include <string_view>

namespace zolt::window {

class ConsoleDecoder {
 public:
  // The UTF-8 of bytes, with what an earlier call held back before them;
  // the bytes of a sequence that may still go on are held back.
  std::string feed(std::string_view bytes);

 private:
  std::string held_;
};

}  // namespace zolt::window
