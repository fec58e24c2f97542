// A menu world whose front end keeps a copy of the screen as it was shown
// when each key was taken, so that a screen that blanks itself at the end
// can still be read page by page.
//
//   zolt::test::RecordedMenu menu;
//   menu.key(KEY_DOWN);                   // typed 100 ms after the key before
//   view_startup_files(menu.state, record);
//   menu.shown(0).row_text(2)             // the screen when the first key was taken
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/model/menu_state.h"
#include "menu/ui/colours.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/sjis.h"

namespace zolt::test {

class KeyScreens final : public FrontEnd {
 public:
  explicit KeyScreens(Clock& clock) : inner(clock) {}
  HeadlessFrontEnd inner;
  std::vector<Screen> at_key;   // the screen shown when each key was taken

  void present(const Screen& screen) override {
    last_ = &screen;
    inner.present(screen);
  }
  bool wait_input(int timeout_ms) override { return inner.wait_input(timeout_ms); }
  std::optional<KeyEvent> take_key() override {
    std::optional<KeyEvent> key = inner.take_key();
    if (key && last_) at_key.push_back(*last_);
    return key;
  }
  void play(const Sound& sound) override { inner.play(sound); }
  void leave_full_screen() override { inner.leave_full_screen(); }
  void enter_full_screen() override { inner.enter_full_screen(); }
  void console_write(std::string_view sjis) override { inner.console_write(sjis); }
  std::string console_read_line() override { return inner.console_read_line(); }
  KeyEvent console_read_key() override { return inner.console_read_key(); }

 private:
  const Screen* last_ = nullptr;
};

struct RecordedMenu {
  RecordedMenu() : front(world.clock), host(*world.dos, front, world.clock, world.processes), state(host) {
    front.inner.set_idle_limit_ms(10 * 60 * 1000);
    set_colour_scheme(state, 0);
  }

  MenuWorld world;
  KeyScreens front;
  Host host;
  MenuState state;

  // A key typed 100 ms after the one before (screens discard keys typed
  // ahead).
  void key(const std::string& code, std::uint8_t key_state = 0) {
    front.inner.push_wait_ms(100);
    front.inner.push_key(code, key_state);
  }
  const Screen& shown(std::size_t i) const { return front.at_key.at(i); }
  std::string row_utf8(std::size_t i, int row) const { return sjis::to_utf8(shown(i).row_text(row)); }
  // Clicks heard (900 Hz tones).
  int clicks() const {
    int n = 0;
    for (const auto& t : front.inner.tones) n += t.frequency_hz == 900;
    return n;
  }
};

}  // namespace zolt::test
