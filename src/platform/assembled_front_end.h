// A front end put together from parts: each of display, input, sound and
// console is handed to the adapter chosen for it (host.cpp chooses). The
// front ends that serve as parts are owned here; they are destroyed in the
// reverse order of own(), so a part made later may refer to one made before.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/frontend.h"

namespace zolt {

class AssembledFrontEnd final : public FrontEnd {
 public:
  // Every part at first does nothing.
  AssembledFrontEnd() = default;
  // All four parts of one front end that someone else owns.
  explicit AssembledFrontEnd(FrontEnd& whole) { use(whole, whole, whole, whole); }
  ~AssembledFrontEnd() override {
    while (!owned_.empty()) owned_.pop_back();
  }

  FrontEnd& own(std::unique_ptr<FrontEnd> part) {
    owned_.push_back(std::move(part));
    return *owned_.back();
  }
  void use(DisplayAdapter& display, InputAdapter& input, SoundAdapter& sound, ConsoleAdapter& console) {
    display_ = &display;
    input_ = &input;
    sound_ = &sound;
    console_ = &console;
  }

  void present(const Screen& screen) override { display_->present(screen); }
  void leave_full_screen() override { display_->leave_full_screen(); }
  void enter_full_screen() override { display_->enter_full_screen(); }
  bool wait_input(int timeout_ms) override { return input_->wait_input(timeout_ms); }
  std::optional<KeyEvent> take_key() override { return input_->take_key(); }
  void play(const Sound& sound) override { sound_->play(sound); }
  void console_write(std::string_view sjis) override { console_->console_write(sjis); }
  std::string console_read_line() override { return console_->console_read_line(); }
  KeyEvent console_read_key() override { return console_->console_read_key(); }

 private:
  DisplayAdapter nothing_display_;
  InputAdapter nothing_input_;
  SoundAdapter nothing_sound_;
  ConsoleAdapter nothing_console_;
  DisplayAdapter* display_ = &nothing_display_;
  InputAdapter* input_ = &nothing_input_;
  SoundAdapter* sound_ = &nothing_sound_;
  ConsoleAdapter* console_ = &nothing_console_;
  std::vector<std::unique_ptr<FrontEnd>> owned_;
};

}  // namespace zolt
