// The JIS X 0201 <-> JIS X 0208 tables. Position i of HALF belongs to the
// i-th character of FULL.
#include "menu/ui/width_conversion.h"

#include <array>
#include <cstddef>

#include "platform/sjis.h"

namespace zolt {

namespace {

// ASCII 20h-7Eh and the half-width katakana A1h-DFh. In JIS X 0201 5Ch is
// the yen sign and 7Eh the overline, so their counterparts are "￥" and "￣".
constexpr std::string_view HALF =
    " !\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~"
    "｡｢｣､･ｦｧｨｩｪｫｬｭｮｯｰｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜﾝﾞﾟ";
constexpr std::string_view FULL =
    "　！”＃＄％＆’（）＊＋，－．／０１２３４５６７８９：；＜＝＞？"
    "＠ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸＹＺ［￥］＾＿"
    "｀ａｂｃｄｅｆｇｈｉｊｋｌｍｎｏｐｑｒｓｔｕｖｗｘｙｚ｛｜｝￣"
    "。「」、・ヲァィゥェォャュョッーアイウエオカキクケコサシスセソ"
    "タチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン゛゜";

// Voiced and semi-voiced katakana: the kana of VOICED_BASE with "ﾞ" are the
// characters of VOICED, those of SEMI_VOICED_BASE with "ﾟ" are SEMI_VOICED.
constexpr std::string_view VOICED_BASE = "ｳｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾊﾋﾌﾍﾎ";
constexpr std::string_view VOICED = "ヴガギグゲゴザジズゼゾダヂヅデドバビブベボ";
constexpr std::string_view SEMI_VOICED_BASE = "ﾊﾋﾌﾍﾎ";
constexpr std::string_view SEMI_VOICED = "パピプペポ";
constexpr std::string_view VOICING_MARK = "ﾞ";
constexpr std::string_view SEMI_VOICING_MARK = "ﾟ";
static_assert(FULL.size() == 2 * HALF.size(), "one full-width character for each half-width one");
static_assert(VOICED.size() == 2 * VOICED_BASE.size() && SEMI_VOICED.size() == 2 * SEMI_VOICED_BASE.size(),
              "one voiced character for each kana");

// Full-width characters that also become a half-width one, though the
// table above gives that half-width character another counterpart: on this
// system 5Ch is the folder separator and 7Eh the tilde.
constexpr std::string_view ALSO_FULL = "＼～";
constexpr std::string_view ALSO_HALF = "\\~";

// The index of a double-byte character in a string of double-byte
// characters, or npos.
std::size_t index_in_wide(std::string_view wide, std::string_view key) {
  for (std::size_t i = 0; i + 1 < wide.size(); i += 2) {
    if (wide.substr(i, 2) == key) return i / 2;
  }
  return std::string_view::npos;
}

}  // namespace

std::string to_full_width(std::string_view key) {
  if (key.size() != 1) return std::string(key);
  const std::size_t i = HALF.find(key[0]);
  if (i == std::string_view::npos) return std::string(key);
  return std::string(FULL.substr(2 * i, 2));
}

std::string to_half_width(std::string_view key) {
  if (key.size() != 2 || !sjis::is_lead(static_cast<unsigned char>(key[0]))) return std::string(key);
  std::size_t i = index_in_wide(FULL, key);
  if (i != std::string_view::npos) return std::string(1, HALF[i]);
  i = index_in_wide(ALSO_FULL, key);
  if (i != std::string_view::npos) return std::string(1, ALSO_HALF[i]);
  i = index_in_wide(VOICED, key);
  if (i != std::string_view::npos) return std::string(1, VOICED_BASE[i]) + std::string(VOICING_MARK);
  i = index_in_wide(SEMI_VOICED, key);
  if (i != std::string_view::npos) return std::string(1, SEMI_VOICED_BASE[i]) + std::string(SEMI_VOICING_MARK);
  return std::string(key);
}

std::string full_width_digit(int n) {
  static const std::array<const char*, 10> digits = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  int d = n % 10;
  if (d < 0) d = -d;
  return digits[static_cast<std::size_t>(d)];
}

}  // namespace zolt
