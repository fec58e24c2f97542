// Writes the CP932 to Unicode table that sjis::to_utf8 decodes with, taken
// from iconv's CP932 at build time: the menu then decodes Shift-JIS with no
// converter to load at start-up, exactly as iconv does.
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

  std::FILE* f = std::fopen(argv[1], "w");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs("// Written by the build from iconv's CP932 (src/platform/generator/cp932_table_main.cpp).\n"
             "#pragma once\n#include <cstdint>\n\nnamespace zolt::sjis::cp932 {\n\n"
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
  std::fputs("\n};\n\n}  // namespace zolt::sjis::cp932\n", f);
  return std::fclose(f) == 0 ? 0 : 1;
}
