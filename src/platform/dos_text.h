// DOS path text in Shift-JIS: the "\" separator, found by walking the
// characters, so that the second byte 5Ch of a double-byte character (表 is
// 95h 5Ch, ソ is 83h 5Ch) is never taken for a separator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zolt {

// Whether s ends in a "\" of its own.
bool ends_in_separator(std::string_view s);

// s with a "\" after it, unless it already ends in one ("" gives "\").
std::string with_separator(std::string_view s);

// s without one "\" at its end, when it ends in one.
std::string without_trailing_separator(std::string_view s);

// The position of the last "\" of s, or npos.
std::size_t last_separator(std::string_view s);

// Whether s holds a "\" anywhere.
bool has_separator(std::string_view s);

// s without the blanks 20h and tabs at both ends (the blanks between the
// words of a DOS command line; the full-width blank is text there).
std::string trim_blanks_and_tabs(std::string_view s);

}  // namespace zolt
