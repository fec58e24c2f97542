// Shift-JIS helpers: double-byte boundaries, trimming and cutting, and the
// conversions to and from UTF-8.
#include "platform/sjis.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace zolt {
namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// "ソ" is 83h 5Ch and "ポ" is 83h 7Ch: their second bytes are "\" and "|".
TEST(Sjis, SecondBytes5ChAnd7ChAreNotSeparators) {
  const std::string text = "Aソ\\ポ|";
  ASSERT_EQ(text.size(), 7u);
  EXPECT_FALSE(sjis::is_trail_at(text, 1));
  EXPECT_TRUE(sjis::is_trail_at(text, 2));   // the 5Ch of ソ
  EXPECT_FALSE(sjis::is_trail_at(text, 3));  // a real backslash
  EXPECT_TRUE(sjis::is_trail_at(text, 5));   // the 7Ch of ポ
  EXPECT_FALSE(sjis::is_trail_at(text, 6));  // a real bar
  EXPECT_EQ(sjis::char_length(text, 1), 2u);
  EXPECT_EQ(sjis::char_length(text, 3), 1u);
  // A lead byte at the very end stands alone.
  EXPECT_EQ(sjis::char_length("A\x88", 1), 1u);
  // Walking from the start: 83h 83h is one character, so the 5Ch after it
  // is a backslash, not a second byte.
  EXPECT_FALSE(sjis::is_trail_at("\x83\x83\\", 2));
}

TEST(Sjis, CutNeverSplitsADoubleByteCharacter) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string cut;
    std::string padded;
  };
  const Case cases[] = {
      {"ABC", 2, "AB", "AB"},
      {"A漢字", 2, "A", "A "},        // the cut would split 漢
      {"A漢字", 3, "A漢", "A漢"},
      {"漢字", 5, "漢字", "漢字 "},
      {"ソソ", 3, "ソ", "ソ "},       // second byte 5Ch
      {"", 3, "", "   "},
      {"ABC", 0, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sjis::cut(c.text, c.width), c.cut) << sjis::to_utf8(c.text) << " / " << c.width;
    EXPECT_EQ(sjis::pad(c.text, c.width), c.padded) << sjis::to_utf8(c.text) << " / " << c.width;
  }
}

TEST(Sjis, TrimRemovesHalfAndFullWidthBlanksOnly) {
  EXPECT_EQ(sjis::trim("  　A B　 　"), "A B");
  EXPECT_EQ(sjis::trim("\tA\t"), "\tA\t");
  EXPECT_EQ(sjis::trim("　 　"), "");
  // "求" is 8Bh 81h: with "@" (40h) after it the last bytes read 81h 40h,
  // yet there is no full-width blank to trim.
  const std::string tail = "  求@";
  ASSERT_EQ(tail.substr(3), "\x81@");
  EXPECT_EQ(sjis::trim(tail), "求@");
}

TEST(Sjis, TrimEndRemovesTrailingBlanksOnly) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {" 　 ", ""},
      {"  A B 　 ", "  A B"},
      {"表　", "表"},
      {"\tA\t", "\tA\t"},
      // 8Bh 81h ("求") and "@": the last bytes read 81h 40h, yet no blank.
      {"求@", "求@"},
      {"求@ ", "求@"},
  };
  for (const auto& [text, trimmed] : cases) EXPECT_EQ(sjis::trim_end(text), trimmed) << sjis::to_utf8(text);
}

TEST(Sjis, UpperAsciiLeavesSecondBytesAlone) {
  // "ヂ" is 83h 61h and "ホ" 83h 7Ah: second bytes that look like "a" and "z".
  EXPECT_EQ(sjis::upper_ascii("aヂzホb"), "AヂZホB");
  EXPECT_EQ(sjis::upper_ascii("ｱa"), "ｱA");  // half-width kana is one byte
}

TEST(Sjis, ToUtf8ReplacesEachBadByte) {
  EXPECT_EQ(sjis::to_utf8("漢字 A\\"), utf8(u8"漢字 A\\"));
  EXPECT_EQ(sjis::to_utf8("ｱｲ"), utf8(u8"ｱｲ"));
  EXPECT_EQ(sjis::to_utf8("A\x80"
                          "B"),
            utf8(u8"A\uFFFDB"));
  EXPECT_EQ(sjis::to_utf8("A\x88"), utf8(u8"A\uFFFD"));  // lead byte at the end
  EXPECT_EQ(sjis::to_utf8("\x88 B"), utf8(u8"\uFFFD B"));  // bad second byte: only the lead is bad
  EXPECT_EQ(sjis::to_utf8("\xFD\xFE"), utf8(u8"\uFFFD\uFFFD"));
}

// What iconv's CP932 makes of bytes, one U+FFFD per byte it refuses.
std::string iconv_utf8(const std::string& bytes) {
  iconv_t cd = iconv_open("UTF-8", "CP932");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    char* in = const_cast<char*>(bytes.data()) + pos;
    std::size_t in_left = bytes.size() - pos;
    char buffer[64];
    char* dst = buffer;
    std::size_t out_left = sizeof buffer;
    const std::size_t result = iconv(cd, &in, &in_left, &dst, &out_left);
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    pos = bytes.size() - in_left;
    if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += utf8(u8"\uFFFD");
      ++pos;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

TEST(Sjis, ToUtf8DecodesEveryByteAndPairAsIconvDoes) {
  for (int first = 0x80; first < 0x100; ++first) {
    const std::string one(1, static_cast<char>(first));
    ASSERT_EQ(sjis::to_utf8(one), iconv_utf8(one)) << std::hex << first;
    for (int second = 0; second < 0x100; ++second) {
      // Each pair alone, and with a character after it: a pair that is
      // refused costs its first byte only.
      const std::string pair{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(sjis::to_utf8(pair), iconv_utf8(pair)) << std::hex << first << ' ' << second;
      ASSERT_EQ(sjis::to_utf8(pair + "A"), iconv_utf8(pair + "A")) << std::hex << first << ' ' << second;
    }
  }
}

TEST(Sjis, FromUtf8RefusesWhatHasNoShiftJisForm) {
  EXPECT_EQ(sjis::from_utf8(utf8(u8"☆ＺＯＬＴの終了確認")), std::optional<std::string>("☆ＺＯＬＴの終了確認"));
  EXPECT_EQ(sjis::from_utf8("plain"), std::optional<std::string>("plain"));
  EXPECT_EQ(sjis::from_utf8(utf8(u8"a\U0001F600")), std::nullopt);
  EXPECT_EQ(sjis::from_utf8(utf8(u8"\uD55C")), std::nullopt);
  EXPECT_EQ(sjis::from_utf8("a\xC3"), std::nullopt);        // cut sequence
  EXPECT_EQ(sjis::from_utf8("\xC0\xAF"), std::nullopt);     // overlong "/"
  EXPECT_EQ(sjis::from_utf8("\xED\xA0\x80"), std::nullopt); // surrogate
}

// What iconv's CP932 makes of one character given as UTF-8; nullopt when it
// refuses it.
std::optional<std::string> iconv_cp932(const std::string& utf8_text) {
  iconv_t cd = iconv_open("CP932", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char* in = const_cast<char*>(utf8_text.data());
  std::size_t in_left = utf8_text.size();
  char buffer[16];
  char* dst = buffer;
  std::size_t out_left = sizeof buffer;
  const std::size_t result = iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1) || in_left != 0) return std::nullopt;
  return std::string(buffer, static_cast<std::size_t>(dst - buffer));
}

// One code point as UTF-8, by iconv (not by the code under test).
std::string utf8_of(std::uint32_t cp) {
  iconv_t cd = iconv_open("UTF-8", "UCS-4BE");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char ucs4[4] = {static_cast<char>(cp >> 24), static_cast<char>(cp >> 16), static_cast<char>(cp >> 8),
                  static_cast<char>(cp)};
  char* in = ucs4;
  std::size_t in_left = sizeof ucs4;
  char buffer[8];
  char* dst = buffer;
  std::size_t out_left = sizeof buffer;
  iconv(cd, &in, &in_left, &dst, &out_left);
  iconv_close(cd);
  return std::string(buffer, static_cast<std::size_t>(dst - buffer));
}

TEST(Sjis, FromUtf8EncodesEveryCharacterAsIconvDoes) {
  for (std::uint32_t cp = 1; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    // Each character after a double-byte one, so that no text is all ASCII
    // (all-ASCII text is taken as it stands); the lossy form drops only
    // what has no Shift-JIS form.
    const std::string text = utf8(u8"漢") + utf8_of(cp);
    const std::optional<std::string> expected = iconv_cp932(text);
    ASSERT_EQ(sjis::from_utf8(text), expected) << std::hex << cp;
    ASSERT_EQ(sjis::from_utf8_lossy(text), expected.value_or("漢")) << std::hex << cp;
  }
}

TEST(Sjis, LossyAndHostConversions) {
  EXPECT_EQ(sjis::from_utf8_lossy(utf8(u8"a\U0001F600漢") + "\xFF" + "b"), "a漢b");
  EXPECT_EQ(sjis::from_utf8_lossy(utf8(u8"\uD55C\uAE00")), "");
  // From the host: UTF-8 is converted, Shift-JIS bytes are kept as they are.
  EXPECT_EQ(sjis::from_host(utf8(u8"日本語")), "日本語");
  EXPECT_EQ(sjis::from_host("日本語"), "日本語");
  EXPECT_EQ(sjis::from_host(utf8(u8"\U0001F600")), utf8(u8"\U0001F600"));
}

}  // namespace
}  // namespace zolt
