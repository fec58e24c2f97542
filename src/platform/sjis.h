// Shift-JIS text helpers. All text inside the programs is Shift-JIS (CP932)
// bytes held in std::string; UTF-8 appears only at the host's edges (file
// names, argv, environment, terminal).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zolt::sjis {

// First byte of a double-byte character: 81h-9Fh or E0h-FCh.
bool is_lead(unsigned char byte);

// Length in bytes of the character that starts at pos: 2 for a lead byte that
// has a second byte after it, otherwise 1 (a lone lead byte at the end counts
// as one byte). pos must be < s.size().
std::size_t char_length(std::string_view s, std::size_t pos);

// True when pos is the second byte of a double-byte character (walks from the
// start, so a 5Ch or 7Ch second byte is never mistaken for "\" or "|").
bool is_trail_at(std::string_view s, std::size_t pos);

// Removes the blank 20h and the full-width blank 81h 40h, in any mix, at both
// ends; tabs stay.
std::string trim(std::string_view s);

// Removes the blanks 20h and 81h 40h at the end only.
std::string trim_end(std::string_view s);

// The first bytes of s, at most width of them; a double-byte character that
// the cut would split is dropped whole.
std::string cut(std::string_view s, std::size_t width);

// s cut to width and padded with blanks to exactly width bytes.
std::string pad(std::string_view s, std::size_t width);

// Upper-cases the ASCII letters a-z only; second bytes of double-byte
// characters are never changed.
std::string upper_ascii(std::string_view s);

// Shift-JIS to UTF-8 as iconv's CP932 converts it. Bytes that do not form a CP932
// character become U+FFFD, one per bad byte.
std::string to_utf8(std::string_view s);

// UTF-8 to Shift-JIS (CP932). nullopt when the text is not valid UTF-8 or a
// character has no Shift-JIS form.
std::optional<std::string> from_utf8(std::string_view s);

// UTF-8 to Shift-JIS, dropping characters that have no Shift-JIS form and
// bytes that are not valid UTF-8.
std::string from_utf8_lossy(std::string_view s);

// Text that arrives from the host (argv, environment): converted from UTF-8
// when it is valid UTF-8 with a Shift-JIS form, otherwise taken as the
// Shift-JIS bytes it already is.
std::string from_host(std::string_view s);

}  // namespace zolt::sjis
