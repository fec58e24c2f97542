// The problems of a document and the readers of single values (see
// zolt_document_values.h).
#include "tools/zolt/zolt_document_values.h"

#include <algorithm>
#include <cstdio>

#include "platform/sjis.h"

namespace zolt::document {

namespace {

// The first character of valid UTF-8 text that has no Shift-JIS form, as
// "“X” (U+XXXX)".
std::string first_unmapped(std::string_view utf8) {
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    const std::string_view one = utf8.substr(i, n);
    if (!sjis::from_utf8(one)) {
      unsigned code = n == 1 ? b : b & (0x7F >> n);
      for (std::size_t k = 1; k < one.size(); ++k) code = (code << 6) | (static_cast<unsigned char>(one[k]) & 0x3F);
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%04X", code);
      if (code < 0xA0) return hex;
      return "\"" + std::string(one) + "\" (" + hex + ")";
    }
    i += n;
  }
  return "a character";
}

std::optional<std::string> parse_hex(std::string_view text) {
  std::string out;
  int high = -1;
  for (const char c : text) {
    if (c == ' ') {
      if (high >= 0) return std::nullopt;
      continue;
    }
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) return std::nullopt;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  if (high >= 0) return std::nullopt;
  return out;
}

}  // namespace

Position position_of(const toml::node& node) {
  const toml::source_position at = node.source().begin;
  return {static_cast<int>(at.line), static_cast<int>(at.column)};
}

Position position_of(const toml::key& key) {
  const toml::source_position at = key.source().begin;
  return {static_cast<int>(at.line), static_cast<int>(at.column)};
}

bool Problems::before(const Kept& a, const Kept& b) {
  if (a.problem.line != b.problem.line) return a.problem.line < b.problem.line;
  if (a.problem.column != b.problem.column) return a.problem.column < b.problem.column;
  return a.order < b.order;
}

void Problems::add(Position at, std::string message) {
  Kept k{{at.line, at.column, std::move(message)}, count_++};
  if (kept_.size() == PROBLEMS_SHOWN) {
    if (!before(k, kept_.front())) return;   // later than every one kept
    std::pop_heap(kept_.begin(), kept_.end(), before);
    kept_.pop_back();
  }
  kept_.push_back(std::move(k));
  std::push_heap(kept_.begin(), kept_.end(), before);
}

std::vector<DocumentProblem> Problems::sorted(std::size_t& left_out) && {
  std::sort_heap(kept_.begin(), kept_.end(), before);
  left_out = count_ - kept_.size();
  std::vector<DocumentProblem> out;
  out.reserve(kept_.size());
  for (Kept& k : kept_) out.push_back(std::move(k.problem));
  return out;
}

std::optional<std::string> read_text(const toml::node& node, const std::string& what, std::size_t width,
                                     bool settings_line, Problems& problems) {
  std::optional<std::string> bytes;
  if (const auto* text = node.as_string()) {
    const std::string utf8 = unshelter(text->get());
    bytes = sjis::from_utf8(utf8);
    if (!bytes) {
      problems.add(position_of(node), what + " holds " + first_unmapped(utf8) + ", which has no Shift-JIS form");
      return std::nullopt;
    }
  } else if (const auto* table = node.as_table(); table && table->size() == 1 && table->get_as<std::string>("bytes")) {
    bytes = parse_hex(table->get_as<std::string>("bytes")->get());
    if (!bytes) {
      problems.add(position_of(node), what + ": bytes must be pairs of hexadecimal digits, such as '83 41'");
      return std::nullopt;
    }
  } else {
    problems.add(position_of(node), what + " must be text");
    return std::nullopt;
  }
  if (bytes->size() > width) {
    problems.add(position_of(node), what + " is " + std::to_string(bytes->size()) + " bytes in Shift-JIS, at most " +
                                        std::to_string(width));
    return std::nullopt;
  }
  if (settings_line && bytes->find_first_of("\n\x1a") != std::string::npos) {
    problems.add(position_of(node), what + " holds a line feed or an end-of-file mark (1Ah), which a line of the "
                                           "settings file cannot hold");
    return std::nullopt;
  }
  return bytes;
}

std::optional<long long> read_number(const toml::node& node, const std::string& what, long long low,
                                     long long high, Problems& problems) {
  const auto* number = node.as_integer();
  if (!number) {
    problems.add(position_of(node), what + " must be a whole number");
    return std::nullopt;
  }
  const long long value = number->get();
  if (value < low || value > high) {
    problems.add(position_of(node), what + " is " + std::to_string(value) + "; it must be " + std::to_string(low) +
                                        " to " + std::to_string(high));
    return std::nullopt;
  }
  return value;
}

std::optional<int> read_devices(const toml::node& node, const std::string& what, Problems& problems) {
  const auto* list = node.as_array();
  if (!list) {
    problems.add(position_of(node), what + " must be a list of device numbers 1 to 16, such as [1, 3]");
    return std::nullopt;
  }
  int mask = 0;
  bool ok = true;
  for (const toml::node& element : *list) {
    const std::optional<long long> n = read_number(element, what + ": a device number", 1, 16, problems);
    if (!n) {
      ok = false;
      continue;
    }
    const int bit = 1 << (*n - 1);
    if (mask & bit) {
      problems.add(position_of(element), what + ": device " + std::to_string(*n) + " is listed twice");
      ok = false;
    }
    mask |= bit;
  }
  return ok ? std::optional<int>(mask) : std::nullopt;
}

std::string shown(const std::string& sjis_bytes) {
  return text_value(sjis_bytes);
}

}  // namespace zolt::document
