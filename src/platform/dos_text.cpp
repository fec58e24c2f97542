#include "platform/dos_text.h"

#include "platform/sjis.h"

namespace zolt {

bool ends_in_separator(std::string_view s) {
  return !s.empty() && s.back() == '\\' && !sjis::is_trail_at(s, s.size() - 1);
}

std::string with_separator(std::string_view s) {
  std::string out(s);
  if (!ends_in_separator(s)) out += '\\';
  return out;
}

std::string without_trailing_separator(std::string_view s) {
  if (ends_in_separator(s)) s.remove_suffix(1);
  return std::string(s);
}

std::size_t last_separator(std::string_view s) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); i += sjis::char_length(s, i)) {
    if (s[i] == '\\') found = i;
  }
  return found;
}

bool has_separator(std::string_view s) {
  return last_separator(s) != std::string_view::npos;
}

std::string trim_blanks_and_tabs(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace zolt
