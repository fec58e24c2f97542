// Keys of the window: SDL key and text events to PC-98 key codes, each with
// the modifier state of its own event.
#include <gtest/gtest.h>

#include <deque>
#include <thread>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/headless.h"
#include "platform/screen.h"
#include "platform/window/window_keys.h"
#include "platform/window/window_sdl_support.h"

namespace zolt::window {
namespace {

using test::key_down;
using test::text_input;

constexpr std::uint8_t SHIFT = key_state::shift, CTRL = key_state::ctrl, CAPS = key_state::caps;

struct Case {
  const char* what;
  std::vector<SDL_Event> events;
  std::vector<KeyEvent> keys;
};

std::string hex(const std::string& s) {
  std::string out;
  for (unsigned char c : s) out += "0123456789ABCDEF"[c >> 4], out += "0123456789ABCDEF"[c & 15], out += ' ';
  return out;
}

void expect_keys(const std::deque<KeyEvent>& got, const std::vector<KeyEvent>& want, const char* what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(hex(got[i].code), hex(want[i].code)) << what << " key " << i;
    EXPECT_EQ(+got[i].state, +want[i].state) << what << " key " << i;
  }
}

std::string SP(std::string_view s) { return std::string(s); }

std::vector<Case> cases() {
  using std::string;
  return {
      {"SHIFT+RETURN", {key_down(SDLK_RETURN, KMOD_LSHIFT)}, {{"\r", SHIFT}}},
      {"Alt+Enter is SHIFT+RETURN", {key_down(SDLK_RETURN, KMOD_LALT)}, {{"\r", SHIFT}}},
      {"CTRL+RETURN", {key_down(SDLK_RETURN, KMOD_RCTRL)}, {{"\r", CTRL}}},
      {"keypad Enter", {key_down(SDLK_KP_ENTER)}, {{"\r", 0}}},
      {"SHIFT+ESC, BS, TAB", {key_down(SDLK_ESCAPE, KMOD_LSHIFT), key_down(SDLK_BACKSPACE), key_down(SDLK_TAB)},
       {{"\x1b", SHIFT}, {"\x08", 0}, {"\t", 0}}},
      {"SHIFT+digit typed as its symbol", {key_down(SDLK_3, KMOD_LSHIFT), text_input("#")}, {{"#", SHIFT}}},
      {"SHIFT+digit without text", {key_down(SDLK_3, KMOD_LSHIFT)}, {{"3", SHIFT}}},
      {"CAPS with a letter", {key_down(SDLK_a, KMOD_CAPS), text_input("A")}, {{"A", CAPS}}},
      {"CAPS with a letter, no text", {key_down(SDLK_a, KMOD_CAPS)}, {{"A", CAPS}}},
      {"CAPS and SHIFT give lower case", {key_down(SDLK_a, KMOD_CAPS | KMOD_LSHIFT)}, {{"a", CAPS | SHIFT}}},
      {"CTRL+letter is its control code, its text dropped", {key_down(SDLK_c, KMOD_LCTRL), text_input("c")},
       {{"\x03", CTRL}}},
      {"function keys and the PC keys",
       {key_down(SDLK_F1), key_down(SDLK_F10, KMOD_LSHIFT), key_down(SDLK_PAGEDOWN), key_down(SDLK_PAGEUP),
        key_down(SDLK_HOME), key_down(SDLK_END), key_down(SDLK_INSERT), key_down(SDLK_DELETE), key_down(SDLK_UP),
        key_down(SDLK_LEFT, KMOD_LCTRL)},
       {{SP({"\0\x3b", 2}), 0},
        {SP({"\0\x5d", 2}), SHIFT},
        {SP({"\0\x51", 2}), 0},
        {SP({"\0\x49", 2}), 0},
        {SP({"\0\x47", 2}), 0},
        {SP({"\0\x4f", 2}), 0},
        {SP({"\0\x52", 2}), 0},
        {SP({"\0\x53", 2}), 0},
        {SP({"\0\x48", 2}), 0},
        {SP({"\0\x4b", 2}), CTRL}}},
      {"each key keeps its own state",
       {key_down(SDLK_RETURN, KMOD_LSHIFT), key_down(SDLK_RETURN), key_down(SDLK_1), text_input("1"),
        key_down(SDLK_1, KMOD_LSHIFT), text_input("!")},
       {{"\r", SHIFT}, {"\r", 0}, {"1", 0}, {"!", SHIFT}}},
      {"Japanese from an input method", {text_input(u8"日本ｱ☆")}, {{"日", 0}, {"本", 0}, {"ｱ", 0}, {"☆", 0}}},
      {"a character without a Shift-JIS form is dropped", {text_input("\xF0\x9F\x98\x80")}, {}},
      {"F11, F12 and keys without a counterpart give no key",
       {key_down(SDLK_F11), key_down(SDLK_F12), key_down(SDLK_LSHIFT), key_down(SDLK_F13)}, {}},
  };
}

TEST(WindowKeys, EventsBecomeKeyCodesWithTheirOwnState) {
  for (const Case& c : cases()) {
    KeyTranslator translator;
    std::deque<KeyEvent> out;
    for (const SDL_Event& e : c.events) translator.feed(e, 0, out);
    translator.deliver_due(PAIR_MS, out);
    expect_keys(out, c.keys, c.what);
  }
}

// A key and its text are one key press however they arrive: the text in a
// later wait, or after the key was given up on and delivered alone.
TEST(WindowKeys, AKeyAndItsTextArePairedAcrossWaits) {
  struct Timed {
    std::uint64_t at;
    SDL_Event event;   // type 0: only time passes (a wait that found nothing)
  };
  const SDL_Event wait{};
  const struct {
    const char* what;
    std::vector<Timed> events;
    std::vector<KeyEvent> keys;
  } timed_cases[] = {
      {"text in the next wait", {{0, key_down(SDLK_v)}, {10, wait}, {20, text_input("v")}}, {{"v", 0}}},
      {"text after the key was delivered alone",
       {{0, key_down(SDLK_v)}, {PAIR_MS, wait}, {PAIR_MS + 100, text_input("v")}},
       {{"v", 0}}},
      {"each letter of vim once, text always late",
       {{0, key_down(SDLK_v)},
        {60, wait},
        {70, text_input("v")},
        {100, key_down(SDLK_i)},
        {110, text_input("i")},
        {200, key_down(SDLK_m)},
        {260, wait},
        {270, text_input("m")}},
       {{"v", 0}, {"i", 0}, {"m", 0}}},
      {"late text of another character is typed",
       {{0, key_down(SDLK_a)}, {PAIR_MS, wait}, {PAIR_MS + 10, text_input(u8"あ")}},
       {{"a", 0}, {"あ", 0}}},
      {"the same character typed much later is typed again",
       {{0, key_down(SDLK_v)}, {PAIR_MS, wait}, {PAIR_MS + LATE_TEXT_MS + 1, text_input("v")}},
       {{"v", 0}, {"v", 0}}},
      {"SPACE and its text", {{0, key_down(SDLK_SPACE)}, {5, wait}, {30, text_input(" ")}}, {{" ", 0}}},
  };
  for (const auto& c : timed_cases) {
    KeyTranslator translator;
    std::deque<KeyEvent> out;
    for (const Timed& t : c.events) {
      if (t.event.type != 0) translator.feed(t.event, t.at, out);
      translator.deliver_due(t.at, out);
    }
    translator.deliver_due(100000, out);
    expect_keys(out, c.keys, c.what);
  }
  KeyTranslator translator;
  std::deque<KeyEvent> out;
  translator.feed(key_down(SDLK_v), 100, out);
  EXPECT_EQ(translator.ms_until_due(110), PAIR_MS - 10);
  EXPECT_EQ(translator.ms_until_due(100 + PAIR_MS + 5), 0);
  translator.reset();
  EXPECT_EQ(translator.ms_until_due(110), -1);
}

TEST(WindowKeys, F11AndF12AreTheWindowsOwn) {
  KeyTranslator translator;
  std::deque<KeyEvent> out;
  EXPECT_EQ(translator.feed(key_down(SDLK_F11), 0, out), WindowKey::full_screen);
  EXPECT_EQ(translator.feed(key_down(SDLK_F12, KMOD_LSHIFT), 0, out), WindowKey::snapshot);
  EXPECT_EQ(translator.feed(key_down(SDLK_RETURN, KMOD_LALT), 0, out), WindowKey::none);
}

// The same keys through SDL's own event queue, the window and the menu's
// front end, with the modifier state that SDL holds at the time being
// something else. Each key and text pair is pushed with a pause between
// them, as when they arrive in two waits.
TEST(WindowKeys, ThroughSdlsEventQueueAndTheWindowsSocket) {
  test::ServerHarness window;
  ASSERT_TRUE(window.ok()) << window.error();
  ManualClock clock;
  auto front = window.client(std::make_unique<HeadlessFrontEnd>(clock));
  Screen screen;
  front->present(screen);
  window.settle();
  SDL_SetModState(KMOD_NONE);
  for (const Case& c : cases()) {
    for (SDL_Event e : c.events) {
      test::push(e);
      std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(PAIR_MS + 30));
    window.settle();
    std::deque<KeyEvent> got;
    front->wait_input(20);
    while (auto key = front->take_key()) got.push_back(*key);
    expect_keys(got, c.keys, c.what);
  }
}

}  // namespace
}  // namespace zolt::window
