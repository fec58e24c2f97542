// Writes the CP932 tables that sjis::to_utf8 decodes with and sjis::from_utf8
// encodes with, taken from iconv's CP932 at build time: the programs then
// convert between Shift-JIS and UTF-8 exactly as iconv does, with no
// converter to load at start-up (and none to find in a program linked
// statically).
//
//   cp932_table OUTPUT.h
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::uint16_t NONE = 0xFFFF;   // not a character (U+FFFF never is one)

// The one BMP code point that bytes convert to completely, or NONE.
std::uint16_t decode(iconv_t cd, const std::string& bytes) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  char out[16];
  char* dst = out;
  std::size_t out_left = sizeof out;
  if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return NONE;
  if (dst - out != 4) return NONE;   // UCS-4: exactly one character
  const auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(out[i])); };
  const std::uint32_t cp = b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
  return cp < NONE ? static_cast<std::uint16_t>(cp) : NONE;
}

// The CP932 bytes of one BMP code point given to iconv as UTF-8, as one
// number (a single byte, or first << 8 | second), or NONE when iconv refuses
// it or makes anything but one or two bytes of it.
std::uint16_t encode(iconv_t cd, std::uint32_t cp) {
  std::string utf8;
  if (cp < 0x80) {
    utf8 += static_cast<char>(cp);
  } else if (cp < 0x800) {
    utf8 += static_cast<char>(0xC0 | (cp >> 6));
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    utf8 += static_cast<char>(0xE0 | (cp >> 12));
    utf8 += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    utf8 += static_cast<char>(0x80 | (cp & 0x3F));
  }
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = utf8.data();
  std::size_t in_left = utf8.size();
  char out[16];
  char* dst = out;
  std::size_t out_left = sizeof out;
  if (iconv(cd, &in, &in_left, &dst, &out_left) == static_cast<std::size_t>(-1) || in_left != 0) return NONE;
  const auto b = [&](int i) { return static_cast<std::uint16_t>(static_cast<unsigned char>(out[i])); };
  if (dst - out == 1) return b(0);
  // A pair always begins with a byte of 81h or more, so it never looks like
  // a single byte (nor like NONE: FFh begins no pair).
  if (dst - out == 2 && b(0) >= 0x81 && b(0) != 0xFF) return static_cast<std::uint16_t>(b(0) << 8 | b(1));
  return NONE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: cp932_table OUTPUT.h\n", stderr);
    return 2;
  }
  iconv_t cd = iconv_open("UCS-4BE", "CP932");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open CP932");
    return 1;
  }
  std::uint16_t single[256];
  for (int b = 0; b < 256; ++b) single[b] = decode(cd, std::string(1, static_cast<char>(b)));
  // Rows of 256 second bytes for each first byte that begins any pair.
  int row_of[256];
  std::vector<std::vector<std::uint16_t>> rows;
  for (int lead = 0; lead < 256; ++lead) {
    row_of[lead] = -1;
    if (single[lead] != NONE) continue;
    std::vector<std::uint16_t> row(256, NONE);
    bool any = false;
    for (int trail = 0; trail < 256; ++trail) {
      row[trail] = decode(cd, std::string{static_cast<char>(lead), static_cast<char>(trail)});
      any = any || row[trail] != NONE;
    }
    if (!any) continue;
    row_of[lead] = static_cast<int>(rows.size());
    rows.push_back(row);
  }
  iconv_close(cd);

  // Every BMP code point (but the surrogates, which UTF-8 cannot hold) that
  // has a CP932 form, in rising order.
  iconv_t back = iconv_open("CP932", "UTF-8");
  if (back == reinterpret_cast<iconv_t>(-1)) {
    std::perror("iconv_open UTF-8 to CP932");
    return 1;
  }
  std::vector<std::uint16_t> from, to;
  for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::uint16_t bytes = encode(back, cp);
    if (bytes == NONE) continue;
    from.push_back(static_cast<std::uint16_t>(cp));
    to.push_back(bytes);
  }
  iconv_close(back);

  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("// Written by the build from iconv's CP932 (src/platform/generator/cp932_table_main.cpp).\n"
             "#pragma once\n#include <cstddef>\n#include <cstdint>\n\nnamespace zolt::sjis::cp932 {\n\n"
             "// 0xFFFF: not a character.\ninline constexpr std::uint16_t NONE = 0xFFFF;\n\n"
             "// Each byte as a character by itself.\ninline constexpr std::uint16_t SINGLE[256] = {",
             f);
  for (int b = 0; b < 256; ++b) std::fprintf(f, "%s0x%04X,", b % 16 ? "" : "\n  ", single[b]);
  std::fputs("\n};\n\n// The row of PAIRS for each first byte; -1: it begins no pair.\n"
             "inline constexpr std::int8_t ROW_OF[256] = {",
             f);
  for (int b = 0; b < 256; ++b) std::fprintf(f, "%s%d,", b % 16 ? "" : "\n  ", row_of[b]);
  std::fprintf(f, "\n};\n\n// Each pair: PAIRS[ROW_OF[first]][second].\ninline constexpr std::uint16_t PAIRS[%zu][256] = {",
               rows.size());
  for (const auto& row : rows) {
    std::fputs("\n  {", f);
    for (int t = 0; t < 256; ++t) std::fprintf(f, "%s0x%04X,", t % 16 ? "" : "\n    ", row[t]);
    std::fputs("\n  },", f);
  }
  std::fprintf(f, "\n};\n\n// Encoding: the code points that have a CP932 form, rising, and the\n"
               "// bytes of each (a single byte, or first << 8 | second).\n"
               "inline constexpr std::size_t ENCODED = %zu;\n"
               "inline constexpr std::uint16_t ENCODE_FROM[ENCODED] = {",
               from.size());
  for (std::size_t i = 0; i < from.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 16 ? "" : "\n  ", from[i]);
  std::fputs("\n};\ninline constexpr std::uint16_t ENCODE_TO[ENCODED] = {", f);
  for (std::size_t i = 0; i < to.size(); ++i) std::fprintf(f, "%s0x%04X,", i % 16 ? "" : "\n  ", to[i]);
  std::fputs("\n};\n\n}  // namespace zolt::sjis::cp932\n", f);
  return std::fclose(f) == 0 ? 0 : 1;
}
