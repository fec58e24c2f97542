// Conversion of one typed character between half width (JIS X 0201: ASCII
// and half-width katakana) and full width (its JIS X 0208 counterpart), for
// the field editor's restricted modes.
#pragma once

#include <string>
#include <string_view>

namespace zolt {

// A single-byte character with a full-width counterpart becomes that
// double-byte character; anything else is returned unchanged. Each key is
// converted on its own: a half-width voicing mark typed after a kana is a key
// of its own and becomes the full-width mark "゛" (or "゜").
std::string to_full_width(std::string_view key);

// A double-byte character with a half-width counterpart becomes it; a voiced
// or semi-voiced katakana ("ガ", "パ", "ヴ") becomes the two half-width
// characters of its kana and mark ("ｶﾞ"). Anything else is returned
// unchanged (hiragana and the kana that JIS X 0201 lacks, such as "ヵ").
std::string to_half_width(std::string_view key);

// The full-width digit of a number's last decimal digit ("１".."９", "０").
std::string full_width_digit(int n);

}  // namespace zolt
