// The window's console: the bytes that programs write (UTF-8, Shift-JIS,
// escape sequences) as the frame the window draws, and the window's keys as
// the bytes a terminal sends.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "platform/window/console_decoder.h"
#include "platform/window/console_terminal.h"
#include "platform/window/window_sdl_support.h"

namespace zolt::window {
namespace {

std::string u8s(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// Every way of cutting the bytes into writes decodes them the same; UTF-8
// comes out as it went in.
TEST(ConsoleDecoder, WritesCutAnywhereDecodeAsAWholeAndUtf8PassesUnchanged) {
  std::mt19937 random(23);
  const std::vector<std::string> pieces = {"a", "\r\n", "\x1b[31m", u8s(u8"日本"), u8s(u8"…☆"), "\xF0\x9F\x98\x80",
                                           "\x82\xa0", "\x93\xfa", "\xb1", "\x80", "\xff", "\xe3\x81", "\x82"};
  for (int round = 0; round < 500; ++round) {
    std::string bytes;
    const int n = static_cast<int>(random() % 12);
    for (int i = 0; i < n; ++i) bytes += pieces[random() % pieces.size()];
    ConsoleDecoder whole;
    std::string expected = whole.feed(bytes);
    expected += whole.feed("\n");
    ConsoleDecoder cut;
    std::string got;
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t len = 1 + random() % 4;
      got += cut.feed(std::string_view(bytes).substr(at, len));
      at += len;
    }
    got += cut.feed("\n");
    ASSERT_EQ(got, expected) << round;
    const std::string utf8 = sjis::to_utf8(bytes);   // valid UTF-8 of whatever the bytes were
    ConsoleDecoder plain;
    ASSERT_EQ(plain.feed(utf8), utf8) << round;
  }
}

TEST(ConsoleDecoder, ShiftJisBecomesUtf8) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"\x93\xfa\x96\x7b", u8s(u8"日本")},          // double-byte
      {"\xb1\xb2", u8s(u8"ｱｲ")},                    // half-width katakana that is no UTF-8
      {"\x81\x99", u8s(u8"☆")},
      {"ok\x80!", u8s(u8"ok\uFFFD!")},              // a byte with no character
      {u8s(u8"あ") + "\x82\xa0", u8s(u8"ああ")},     // UTF-8 and Shift-JIS side by side
  };
  for (const auto& c : cases) {
    ConsoleDecoder d;
    EXPECT_EQ(d.feed(c.in), c.out) << c.in;
  }
}

struct Drawn {
  Frame frame;
  std::string sent;
};

Drawn draw(const std::string& written) {
  Drawn d;
  ConsoleEmulator e([&d](std::string_view bytes) { d.sent.append(bytes); });
  e.write(written);
  e.draw(d.frame);
  return d;
}

TEST(ConsoleEmulator, CellsHoldTheProgramsTextInTheWindowsGrid) {
  const Drawn d = draw(u8s(u8"A日…\x1b[31mR\x1b[0m\x1b[7mV\x1b[0m\r\n\x1b[44m \x1b[0m") + "\x82\xa0");
  const Frame& f = d.frame;
  EXPECT_EQ(f.cell(1, 1).byte, 'A');
  // 日 in two cells, and … too: every double-byte character takes two.
  const std::string nichi = "日", dots = "…";
  EXPECT_EQ(f.cell(1, 2).part, CellPart::lead);
  EXPECT_EQ(f.cell(1, 2).byte, static_cast<std::uint8_t>(nichi[0]));
  EXPECT_EQ(f.cell(1, 3).part, CellPart::trail);
  EXPECT_EQ(f.cell(1, 3).byte, static_cast<std::uint8_t>(nichi[1]));
  EXPECT_EQ(f.cell(1, 4).byte, static_cast<std::uint8_t>(dots[0]));
  EXPECT_EQ(f.cell(1, 5).byte, static_cast<std::uint8_t>(dots[1]));
  // Colours: red text is text colour 2; reverse video is black on white.
  EXPECT_EQ(f.cell(1, 6).byte, 'R');
  EXPECT_EQ(f.cell(1, 6).colour, 2);
  EXPECT_EQ(f.cell(1, 1).colour, 7);
  EXPECT_EQ(f.cell(1, 7).colour, 0);
  EXPECT_EQ(f.pixel(6 * 8 + 3, 8), 7);   // white paper under V
  EXPECT_EQ(f.pixel(3, 8), 0);           // black paper elsewhere
  // A blue background is the palette's nearest entry to it.
  const int blue = f.pixel(3, 16 + 8);
  EXPECT_EQ(palette_rgb(f.palette[static_cast<std::size_t>(blue)])[2], 255 * (blue == 1) + 170 * (blue == 9));
  EXPECT_TRUE(blue == 1 || blue == 9) << blue;
  // Shift-JIS from the program, after the blank.
  const std::string a = "あ";
  EXPECT_EQ(f.cell(2, 2).byte, static_cast<std::uint8_t>(a[0]));
  // The cursor stands after it.
  EXPECT_TRUE(f.cursor_shown);
  EXPECT_EQ(f.cursor_row, 2);
  EXPECT_EQ(f.cursor_col, 4);
  EXPECT_EQ(f.cursor_first, 14);
  EXPECT_EQ(draw("\x1b[?25l").frame.cursor_shown, false);
  EXPECT_EQ(draw("\x1b[2 q").frame.cursor_first, 0);   // a block
  const std::string wide_question = "？";
  EXPECT_EQ(draw("\xF0\x9F\x98\x80").frame.cell(1, 1).byte, static_cast<std::uint8_t>(wide_question[0]));
}

TEST(ConsoleEmulator, ScreenOperationsAsATerminalDoesThem) {
  std::string lines;
  for (int i = 1; i <= 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
  const Drawn d = draw(lines + "\x1b[5;10HX\x1b[K");
  auto row = [&](int r) {
    std::string s;
    for (int c = 1; c <= TEXT_COLS; ++c) s += static_cast<char>(d.frame.cell(r, c).byte);
    return s;
  };
  EXPECT_EQ(row(1).substr(0, 8), "line 7  ");
  EXPECT_EQ(row(24).substr(0, 8), "line 30 ");
  EXPECT_EQ(row(5).substr(0, 11), "line 11  X ");
  // The terminal answers a program's question about itself.
  EXPECT_EQ(draw("\x1b[3;7H\x1b[6n").sent, "\x1b[3;7R");
}

TEST(ConsoleEmulator, TheWindowsKeysBecomeTheBytesATerminalSends) {
  using test::key_down;
  using test::text_input;
  const struct {
    const char* what;
    std::vector<SDL_Event> events;
    std::string bytes;
  } cases[] = {
      {"text as typed", {key_down(SDLK_v), text_input("v"), key_down(SDLK_1, KMOD_LSHIFT), text_input("!")}, "v!"},
      {"Japanese from an input method", {text_input(u8"日本")}, u8s(u8"日本")},
      {"RETURN, BS, TAB, ESC", {key_down(SDLK_RETURN), key_down(SDLK_BACKSPACE), key_down(SDLK_TAB), key_down(SDLK_ESCAPE)},
       "\r\x7f\t\x1b"},
      {"CTRL+C is ETX, its text dropped", {key_down(SDLK_c, KMOD_LCTRL), text_input("c")}, "\x03"},
      {"a key with CTRL takes only the text right after it", {key_down(SDLK_c, KMOD_LCTRL), key_down(SDLK_x), text_input("x")},
       "\x03x"},
      {"Alt+x is ESC x", {key_down(SDLK_x, KMOD_LALT), text_input("x")}, "\x1bx"},
      {"cursor keys and F1", {key_down(SDLK_UP), key_down(SDLK_LEFT), key_down(SDLK_F1)}, "\x1b[A\x1b[D\x1bOP"},
  };
  for (const auto& c : cases) {
    std::string sent;
    ConsoleEmulator e([&sent](std::string_view bytes) { sent.append(bytes); });
    for (const SDL_Event& ev : c.events) e.type(ev);
    EXPECT_EQ(sent, c.bytes) << c.what;
  }
}

TEST(ConsoleEmulator, NearestColours) {
  EXPECT_EQ(nearest_text_colour(0, 0, 0), 0);
  EXPECT_EQ(nearest_text_colour(224, 0, 0), 2);      // a terminal's dim red: red
  EXPECT_EQ(nearest_text_colour(0, 205, 205), 5);    // cyan
  EXPECT_EQ(nearest_text_colour(250, 250, 250), 7);
  const auto palette = default_palette();
  EXPECT_EQ(nearest_palette_entry(palette, 0, 0, 0), 0);
  EXPECT_EQ(nearest_palette_entry(palette, 119, 119, 119), 8);   // grey
  EXPECT_EQ(nearest_palette_entry(palette, 255, 255, 0), 6);
}

}  // namespace
}  // namespace zolt::window
