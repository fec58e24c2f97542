// toml++ as this program uses it (header-only), and the text it is given.
//
// The toml++ parser of Debian (3.3) has two faults on text it should simply
// refuse:
// - its whitespace test reaches an "unreachable" branch (undefined
//   behaviour) for many characters other than ASCII, among them U+00A1 to
//   U+0499 and the kana (U+3041 to U+30FF), wherever it tests for
//   whitespace: between tokens, and while it skips a bad value to report it;
// - its internal assertions fail on some malformed text ("[/", "a=07:32:00-"),
//   which stops a debug build. TOML_ASSERT is therefore a no-op in every
//   build type, as in a release build, where the parser reports the error.
// So the parser never sees a character of U+0080 to U+FFFF: shelter moves
// each into the private plane 15 (U+F0080 to U+FFFFF, which no check of the
// parser looks at) and unshelter moves it back in every text taken from the
// result. Every file that includes toml++ includes it through this header.
#pragma once

#define TOML_HEADER_ONLY 1
#define TOML_ASSERT(expr) static_assert(true)
#include <toml++/toml.h>

#include <string>
#include <string_view>

#include "tools/zolt/zolt_document.h"

namespace zolt {

// The text for the parser. A document that holds a character of plane 15
// itself is refused (problem.line is set; no such character has a
// Shift-JIS form). Bytes that are not valid UTF-8 are left as they are, for
// the parser to report.
std::string shelter(std::string_view text, DocumentProblem& problem);
// Text from the parser's result (values, keys, messages), moved back.
std::string unshelter(std::string_view text);

}  // namespace zolt
