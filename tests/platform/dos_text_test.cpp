// DOS path text: separators found by walking the characters, so that the
// second byte 5Ch of 表 (95h 5Ch) and ソ (83h 5Ch) is never a "\".
#include "platform/dos_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sjis.h"

namespace zolt {
namespace {

TEST(DosText, SeparatorsSkipSecondBytes5Ch) {
  constexpr std::size_t none = std::string::npos;
  struct Case {
    std::string path;
    bool ends;
    std::string with;
    std::string without;
    std::size_t last;
  };
  const Case cases[] = {
      {"", false, "\\", "", none},
      {"C:", false, "C:\\", "C:", none},
      {"C:\\", true, "C:\\", "C:", 2},
      {"C:\\APPS\\", true, "C:\\APPS\\", "C:\\APPS", 7},
      {"C:\\APPS", false, "C:\\APPS\\", "C:\\APPS", 2},
      {"C:\\表", false, "C:\\表\\", "C:\\表", 2},
      {"C:\\表\\", true, "C:\\表\\", "C:\\表", 5},
      {"ソ", false, "ソ\\", "ソ", none},
      {"ソソ\\", true, "ソソ\\", "ソソ", 4},
      {"D:\\ソ\\表", false, "D:\\ソ\\表\\", "D:\\ソ\\表", 5},
      // 83h 83h is one character, so the 5Ch after it is a separator.
      {"\x83\x83\\", true, "\x83\x83\\", "\x83\x83", 2},
      // Only one separator goes.
      {"A\\\\", true, "A\\\\", "A\\", 2},
  };
  for (const Case& c : cases) {
    const std::string shown = sjis::to_utf8(c.path);
    EXPECT_EQ(ends_in_separator(c.path), c.ends) << shown;
    EXPECT_EQ(with_separator(c.path), c.with) << shown;
    EXPECT_EQ(without_trailing_separator(c.path), c.without) << shown;
    EXPECT_EQ(last_separator(c.path), c.last) << shown;
    EXPECT_EQ(has_separator(c.path), c.last != none) << shown;
  }
}

TEST(DosText, TrimBlanksAndTabsKeepsFullWidthBlanks) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" \t ", ""},
      {"\t DEVICE=A.SYS  /X \t", "DEVICE=A.SYS  /X"},
      {"　A　", "　A　"},   // the full-width blank is text on a command line
      {" 表 ", "表"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(trim_blanks_and_tabs(text), trimmed) << sjis::to_utf8(text);
}

}  // namespace
}  // namespace zolt
