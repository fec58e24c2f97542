#include "platform/key_script.h"

#include <gtest/gtest.h>

#include "platform/headless.h"

namespace zolt {
namespace {

std::string sp(int code) { return std::string(1, '\0') + static_cast<char>(code); }

// Scripts are UTF-8 files; ordinary literals here are Shift-JIS.
std::string utf8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

TEST(KeyScript, EachLineGivesItsKeyCodeAndState) {
  struct Case {
    std::string line;
    std::string code;
    std::uint8_t state;
  };
  using namespace key_state;
  const Case cases[] = {
      {"RETURN", "\r", 0},          {"ESC", "\x1b", 0},         {"TAB", "\t", 0},
      {"BS", "\b", 0},              {"SPACE", " ", 0},          {"INS", sp(0x52), 0},
      {"DEL", sp(0x53), 0},         {"ROLL_UP", sp(0x51), 0},   {"ROLL_DOWN", sp(0x49), 0},
      {"HOME_CLR", sp(0x47), 0},    {"HELP", sp(0x4F), 0},      {"UP", sp(0x48), 0},
      {"DOWN", sp(0x50), 0},        {"LEFT", sp(0x4B), 0},      {"RIGHT", sp(0x4D), 0},
      {"F1", sp(0x3B), 0},          {"F10", sp(0x44), 0},       {"SHIFT_F1", sp(0x54), shift},
      {"SHIFT_F10", sp(0x5D), shift}, {"a", "a", 0},            {"F", "F", 0},
      {utf8(u8"ｱ"), "ｱ", 0},        {utf8(u8"☆"), "☆", 0},            {"-", "-", 0},
      {"S-a", "a", shift},          {"C-K-S-F3", sp(0x3D), ctrl | caps | shift},
      {"S--", "-", shift},          {"  ESC  ", "\x1b", 0},     {"CODE:00 3B", sp(0x3B), 0},
      {"C-CODE:01", "\x01", ctrl},  {"CODE:81 99", "☆", 0},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto steps = parse_key_script(c.line, error);
    ASSERT_TRUE(steps) << c.line << ": " << error;
    ASSERT_EQ(steps->size(), 1u) << c.line;
    EXPECT_EQ((*steps)[0].kind, KeyScriptStep::Kind::key) << c.line;
    EXPECT_EQ((*steps)[0].key.code, c.code) << c.line;
    EXPECT_EQ((*steps)[0].key.state, c.state) << c.line;
  }
}

TEST(KeyScript, TextWaitLineCommentsAndLineEnds) {
  std::string error;
  const auto steps = parse_key_script(
      utf8(u8"# a comment\r\nTEXT:A全 b\r\n\r\nWAIT:250\nLINE:dir *.* \nS-TEXT:xy\nLINE:"), error);
  ASSERT_TRUE(steps) << error;
  std::vector<std::string> codes;
  for (const auto& s : *steps) {
    if (s.kind == KeyScriptStep::Kind::key) codes.push_back(s.key.code + (s.key.state ? "+S" : ""));
    if (s.kind == KeyScriptStep::Kind::wait) codes.push_back("wait " + std::to_string(s.wait_ms));
    if (s.kind == KeyScriptStep::Kind::line) codes.push_back("line [" + s.line + "]");
  }
  const std::vector<std::string> expected{"A", "全", " ", "b", "wait 250", "line [dir *.* ]", "x+S", "y+S",
                                          "line []"};
  EXPECT_EQ(codes, expected);
}

TEST(KeyScript, ABadLineRefusesTheScriptNamingTheLine) {
  const char* bad[] = {"FOO", "F11", "SHIFT_F0", "S-", "C-S-", "WAIT:", "WAIT:12x", "WAIT:-5", "TEXT:",
                       "CODE:", "CODE:0", "CODE:00 3B 01", "CODE:zz", "ab", "\xff"};
  for (const char* line : bad) {
    std::string error;
    const std::string text = std::string("RETURN\n") + line + "\nESC\n";
    EXPECT_FALSE(parse_key_script(text, error)) << line;
    EXPECT_NE(error.find("line 2"), std::string::npos) << line << ": " << error;
    EXPECT_NE(error.find(line), std::string::npos) << line << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(parse_key_script(utf8(u8"TEXT:\U0001F600"), error)) << "no Shift-JIS form";
}

TEST(KeyScript, LoadedIntoTheHeadlessFrontEndInOrder) {
  ManualClock clock;
  HeadlessFrontEnd front(clock);
  std::string error;
  const auto steps = parse_key_script("S-F1\nWAIT:100\nESC\nLINE:CD \\\n", error);
  ASSERT_TRUE(steps) << error;
  load_key_script(front, *steps);
  EXPECT_EQ(front.keys_left(), 2u);
  auto first = front.take_key();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->code, sp(0x3B));
  EXPECT_EQ(first->state, key_state::shift);
  EXPECT_FALSE(front.take_key());
  EXPECT_TRUE(front.wait_input(100));
  EXPECT_EQ(front.take_key()->code, "\x1b");
  EXPECT_EQ(front.console_read_line(), "CD \\");
}

}  // namespace
}  // namespace zolt
