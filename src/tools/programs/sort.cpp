#include "tools/programs/sort.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/sjis.h"

namespace zolt {

std::string parse_sort_arguments(const std::vector<std::string>& args, SortRequest& request) {
  request = SortRequest{};
  bool have_file = false;
  for (const std::string& arg : args) {
    if (!arg.empty() && arg[0] == '/') {
      const std::string s = sjis::upper_ascii(arg);
      if (s == "/R") {
        request.reverse = true;
        continue;
      }
      if (s.size() > 2 && s[1] == '+' && s.find_first_not_of("0123456789", 2) == std::string::npos &&
          s.size() <= 7) {
        const std::size_t column = std::stoul(s.substr(2));
        if (column >= 1) {
          request.column = column;
          continue;
        }
      }
      return "SORT: Invalid switch - " + arg;
    }
    if (have_file) return "SORT: Too many parameters - " + arg;
    request.file = arg;
    have_file = true;
  }
  return "";
}

std::string sort_text(const std::string& bytes, const SortRequest& request) {
  const std::size_t end = std::min(bytes.find('\x1a'), bytes.size());
  // The keys: the whole text with its ASCII letters in upper case, walked
  // character by character so that no second byte is changed.
  std::string folded(bytes, 0, end);
  for (std::size_t i = 0; i < folded.size();) {
    const unsigned char c = static_cast<unsigned char>(folded[i]);
    if (sjis::is_lead(c) && i + 1 < folded.size() && folded[i] != '\n') {
      i += folded[i + 1] == '\n' ? 1 : 2;
      continue;
    }
    if (c >= 'a' && c <= 'z') folded[i] = static_cast<char>(c - 'a' + 'A');
    ++i;
  }
  struct Line {
    std::size_t at;
    std::size_t length;
  };
  std::vector<Line> lines;
  lines.reserve(static_cast<std::size_t>(std::count(folded.begin(), folded.end(), '\n')) + 1);
  for (std::size_t pos = 0; pos < end;) {
    std::size_t next = folded.find('\n', pos);
    if (next == std::string::npos) next = end;
    std::size_t stop = next;
    if (stop > pos && folded[stop - 1] == '\r') --stop;
    lines.push_back({pos, stop - pos});
    pos = next + 1;
  }
  const std::size_t skip = request.column - 1;
  const auto key = [&](const Line& l) {
    if (l.length <= skip) return std::string_view();
    return std::string_view(folded.data() + l.at + skip, l.length - skip);
  };
  // Unsigned bytes: double-byte characters after every single-byte one but
  // the half-width katakana, as their codes go.
  const auto less = [&](const Line& a, const Line& b) {
    const std::string_view x = key(a), y = key(b);
    const std::size_t common = std::min(x.size(), y.size());
    const int c = common == 0 ? 0 : std::memcmp(x.data(), y.data(), common);
    if (c != 0) return request.reverse ? c > 0 : c < 0;
    return request.reverse ? x.size() > y.size() : x.size() < y.size();
  };
  std::stable_sort(lines.begin(), lines.end(), less);
  std::string out;
  out.reserve(end + lines.size() * 2);
  for (const Line& l : lines) {
    out.append(bytes, l.at, l.length);
    out += "\r\n";
  }
  return out;
}

}  // namespace zolt
