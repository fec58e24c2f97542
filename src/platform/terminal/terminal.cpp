// The terminal front end (first cut: the interface only; the renderer, the
// key decoder and the signal handling follow).
#include "platform/terminal/terminal.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/clock.h"

namespace zolt {
namespace {

class TerminalFrontEnd final : public FrontEnd {
 public:
  explicit TerminalFrontEnd(Clock& clock) : clock_(clock) {}
  void present(const Screen&) override {}
  bool wait_input(int) override { return false; }
  std::optional<KeyEvent> take_key() override { return std::nullopt; }
  void tone(int, int) override {}
  void leave_full_screen() override {}
  void enter_full_screen() override {}
  void console_write(std::string_view sjis) override {
    std::fwrite(sjis.data(), 1, sjis.size(), stdout);
    std::fflush(stdout);
  }
  std::string console_read_line() override {
    std::string line;
    std::getline(std::cin, line);
    return line;
  }
  KeyEvent console_read_key() override {
    int c = std::getchar();
    return KeyEvent{std::string(1, static_cast<char>(c < 0 ? 0x1B : c)), 0};
  }

 private:
  [[maybe_unused]] Clock& clock_;
};

}  // namespace

std::unique_ptr<FrontEnd> make_terminal_front_end(Clock& clock) {
  return std::make_unique<TerminalFrontEnd>(clock);
}

}  // namespace zolt
