// The window's messages: frames, keys, tones and the start-up answer round
// trip byte for byte, a stream cut anywhere gives the same messages, and
// what is not a message is refused. The programs that start often link no
// window library.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <random>
#include <string>

#include "platform/window_link/frame.h"
#include "platform/window_link/protocol.h"

namespace zolt::window {
namespace {

Frame random_frame(std::mt19937& random) {
  Frame f;
  for (TextCell& c : f.text) {
    c.byte = static_cast<std::uint8_t>(random());
    c.colour = static_cast<std::uint8_t>(random() % 8);
    c.part = static_cast<CellPart>(random() % 3);
  }
  for (auto& b : f.page) b = static_cast<std::uint8_t>(random());
  for (auto& p : f.palette) p = PaletteEntry{static_cast<std::uint8_t>(random() % 16), static_cast<std::uint8_t>(random() % 16),
                                             static_cast<std::uint8_t>(random() % 16)};
  f.cursor_row = 1 + static_cast<int>(random() % TEXT_ROWS);
  f.cursor_col = 1 + static_cast<int>(random() % TEXT_COLS);
  f.cursor_shown = random() % 2;
  f.cursor_first = static_cast<int>(random() % 16);
  f.cursor_last = static_cast<int>(random() % 16);
  return f;
}

bool same(const Frame& a, const Frame& b) {
  for (std::size_t i = 0; i < a.text.size(); ++i)
    if (a.text[i].byte != b.text[i].byte || a.text[i].colour != b.text[i].colour || a.text[i].part != b.text[i].part)
      return false;
  for (std::size_t i = 0; i < 16; ++i)
    if (a.palette[i].green != b.palette[i].green || a.palette[i].red != b.palette[i].red ||
        a.palette[i].blue != b.palette[i].blue)
      return false;
  return a.page == b.page && a.cursor_row == b.cursor_row && a.cursor_col == b.cursor_col &&
         a.cursor_shown == b.cursor_shown && a.cursor_first == b.cursor_first && a.cursor_last == b.cursor_last;
}

TEST(WindowProtocol, FramesRoundTripThroughAStreamCutAnywhere) {
  std::mt19937 random(2323);
  for (int round = 0; round < 20; ++round) {
    const Frame a = random_frame(random), b = random_frame(random);
    const KeyEvent key{round % 2 ? std::string("\0\x3b", 2) : std::string("あ"), static_cast<std::uint8_t>(round)};
    const std::string stream = encode_message(MessageKind::frame, encode_frame(a, true)) +
                               encode_message(MessageKind::key, encode_key(key)) +
                               encode_message(MessageKind::frame, encode_frame(b, false)) +
                               encode_message(MessageKind::entered);
    MessageReader reader;
    std::vector<Message> got;
    for (std::size_t at = 0; at < stream.size();) {
      const std::size_t len = 1 + random() % 70000;
      reader.feed(std::string_view(stream).substr(at, len));
      at += len;
      while (auto m = reader.next()) got.push_back(*m);
    }
    ASSERT_EQ(got.size(), 4u);
    Frame decoded;
    ASSERT_TRUE(decode_frame(got[0].payload, decoded));
    EXPECT_TRUE(same(decoded, a));
    auto k = decode_key(got[1].payload);
    ASSERT_TRUE(k);
    EXPECT_EQ(k->code, key.code);
    EXPECT_EQ(k->state, key.state);
    // A frame without its page keeps the page the window has.
    ASSERT_TRUE(decode_frame(got[2].payload, decoded));
    Frame expected = b;
    expected.page = a.page;
    EXPECT_TRUE(same(decoded, expected));
    EXPECT_EQ(got[3].kind, MessageKind::entered);
  }
}

TEST(WindowProtocol, WhatIsNotAMessageIsRefused) {
  std::mt19937 random(7);
  Frame f = random_frame(random);
  const std::string good = encode_frame(f, true);
  Frame untouched = f;
  const auto refused = [&](std::string payload, const char* what) {
    Frame g = untouched;
    EXPECT_FALSE(decode_frame(payload, g)) << what;
    EXPECT_TRUE(same(g, untouched)) << what;
  };
  refused(good.substr(0, good.size() - 1), "cut short");
  refused(good + "x", "too long");
  std::string bad = good;
  bad[1] = 8;   // text colour 8
  refused(bad, "a text colour past 7");
  bad = good;
  bad[2] = 3;
  refused(bad, "a cell part past trail");
  bad = good;
  bad[80 * 25 * 3 + 48] = 0;   // cursor row 0
  refused(bad, "a cursor row of 0");
  EXPECT_FALSE(decode_key(""));
  EXPECT_FALSE(decode_key("\x01\x02\x03\x04"));
  EXPECT_FALSE(decode_tones(""));
  EXPECT_FALSE(decode_tones(std::string("\x01", 1) + std::string(8 * 65, '\0')));
  Sound beep = sounds::error_beep;
  auto tones = decode_tones(encode_tones(beep));
  ASSERT_TRUE(tones);
  ASSERT_EQ(tones->size(), 3u);
  EXPECT_EQ((*tones)[0].frequency_hz, 1000);
  EXPECT_EQ((*tones)[1].units, 1);
  EXPECT_TRUE(decode_hello(encode_hello()));
  EXPECT_FALSE(decode_hello("\x02\0\0\0"));
  auto ready = decode_ready(encode_ready({"/run/user/0/zolt-window.1/socket", "/dev/pts/4"}));
  ASSERT_TRUE(ready);
  EXPECT_EQ(ready->console_path, "/dev/pts/4");
  EXPECT_FALSE(decode_ready(std::string("\0/dev/pts/4", 11)));
  // A length past the largest message breaks the stream for good.
  MessageReader reader;
  reader.feed(std::string("\xff\xff\xff\x7f\x02", 5));
  EXPECT_FALSE(reader.next());
  EXPECT_TRUE(reader.broken());
}

std::string run(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    std::array<char, 4096> buffer{};
    std::size_t n = 0;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    ::pclose(pipe);
  }
  return out;
}

// The launcher and the menu start at every cycle: they load no window
// library (SDL2, libvterm, Xlib); the window program links them.
TEST(WindowProgram, OnlyTheWindowProgramLinksTheWindowsLibraries) {
  for (const char* program : {"ZOLT_EXE.EXE", "ZOLT306", "COMMAND"}) {
    const std::string libraries = run(std::string("ldd '") + ZOLT_BIN_DIR + "/" + program + "' 2>&1");
    ASSERT_TRUE(libraries.find("libc.so") != std::string::npos ||
                libraries.find("statically linked") != std::string::npos ||
                libraries.find("not a dynamic executable") != std::string::npos)
        << program << ": " << libraries;
    for (const char* lib : {"libSDL2", "libvterm", "libX11"})
      EXPECT_EQ(libraries.find(lib), std::string::npos) << program << " " << lib;
    // The menu composes the picture for a terminal that shows images; the
    // launcher and the interpreter not even that.
    if (std::string(program) != "ZOLT_EXE.EXE") {
      for (const char* lib : {"libfreetype", "libpng"})
        EXPECT_EQ(libraries.find(lib), std::string::npos) << program << " " << lib;
    }
  }
  const std::string window = run(std::string("ldd '") + ZOLT_BIN_DIR + "/zolt-window' 2>&1");
  EXPECT_NE(window.find("libSDL2"), std::string::npos) << window;
  EXPECT_NE(window.find("libvterm"), std::string::npos) << window;
}

}  // namespace
}  // namespace zolt::window
