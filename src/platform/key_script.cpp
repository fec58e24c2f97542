// Parsing key scripts into key codes with their shift state.
#include "platform/key_script.h"

#include <cstring>

#include "platform/headless.h"
#include "platform/pc98_keys.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// The key of a name, with any shift state the key itself holds.
std::optional<KeyEvent> named_key(std::string_view name) {
  for (const auto& n : pc98::NAMED_KEYS) {
    if (name == n.name) return KeyEvent{n.code(), 0};
  }
  auto function_number = [](std::string_view digits) -> int {
    if (digits == "10") return 10;
    if (digits.size() == 1 && digits[0] >= '1' && digits[0] <= '9') return digits[0] - '0';
    return 0;
  };
  if (name.size() >= 2 && name[0] == 'F') {
    if (int n = function_number(name.substr(1))) return KeyEvent{pc98::f_code(n), 0};
  }
  if (name.rfind("SHIFT_F", 0) == 0) {
    if (int n = function_number(name.substr(7))) return KeyEvent{pc98::shift_f_code(n), key_state::shift};
  }
  return std::nullopt;
}

// Splits UTF-8 text converted to Shift-JIS into one key per character.
std::optional<std::vector<std::string>> characters(std::string_view utf8) {
  const auto sjis = sjis::from_utf8(utf8);
  if (!sjis) return std::nullopt;
  std::vector<std::string> out;
  for (std::size_t pos = 0; pos < sjis->size();) {
    const std::size_t len = sjis::char_length(*sjis, pos);
    out.push_back(sjis->substr(pos, len));
    pos += len;
  }
  return out;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// One line; false with why set when it is refused.
bool parse_line(std::string_view raw, std::vector<KeyScriptStep>& steps, std::string& why) {
  const std::string_view line = trim_blanks(raw);
  if (line.empty() || line.front() == '#') return true;

  if (line.rfind("LINE:", 0) == 0) {
    const std::string_view text = raw.substr(raw.find("LINE:") + 5);
    const auto sjis = sjis::from_utf8(text);
    if (!sjis) {
      why = "text with no Shift-JIS form";
      return false;
    }
    KeyScriptStep step;
    step.kind = KeyScriptStep::Kind::line;
    step.line = *sjis;
    steps.push_back(std::move(step));
    return true;
  }
  if (line.rfind("WAIT:", 0) == 0) {
    const std::string_view digits = trim_blanks(line.substr(5));
    std::int64_t ms = 0;
    if (digits.empty() || digits.size() > 12) {
      why = "WAIT needs a number of milliseconds";
      return false;
    }
    for (char c : digits) {
      if (c < '0' || c > '9') {
        why = "WAIT needs a number of milliseconds";
        return false;
      }
      ms = ms * 10 + (c - '0');
    }
    KeyScriptStep step;
    step.kind = KeyScriptStep::Kind::wait;
    step.wait_ms = ms;
    steps.push_back(std::move(step));
    return true;
  }

  // Prefixes, then the key itself.
  std::uint8_t state = 0;
  std::string_view rest = line;
  for (;;) {
    if (rest.size() > 2 && rest[1] == '-') {
      const char p = rest[0];
      const std::uint8_t bit = p == 'S' ? key_state::shift : p == 'C' ? key_state::ctrl : p == 'K' ? key_state::caps : 0;
      if (bit) {
        state |= bit;
        rest.remove_prefix(2);
        continue;
      }
    }
    break;
  }
  if (rest.size() == 2 && rest[1] == '-' && (rest[0] == 'S' || rest[0] == 'C' || rest[0] == 'K')) {
    why = "a shift prefix without a key";
    return false;
  }

  auto add_key = [&](std::string code, std::uint8_t own_state) {
    KeyScriptStep step;
    step.key = KeyEvent{std::move(code), static_cast<std::uint8_t>(state | own_state)};
    steps.push_back(std::move(step));
  };

  if (rest.rfind("TEXT:", 0) == 0) {
    // Raw to the line's end: the blanks after the text belong to it.
    const std::size_t at = raw.find("TEXT:");
    const auto keys = characters(raw.substr(at + 5));
    if (!keys) {
      why = "text with no Shift-JIS form";
      return false;
    }
    if (keys->empty()) {
      why = "TEXT without characters";
      return false;
    }
    for (const auto& k : *keys) add_key(k, 0);
    return true;
  }
  if (rest.rfind("CODE:", 0) == 0) {
    std::string code;
    std::string_view hex = rest.substr(5);
    while (!hex.empty()) {
      hex = trim_blanks(hex);
      if (hex.empty()) break;
      if (hex.size() < 2 || hex_digit(hex[0]) < 0 || hex_digit(hex[1]) < 0 ||
          (hex.size() > 2 && hex[2] != ' ' && hex[2] != '\t')) {
        why = "CODE needs hexadecimal bytes such as \"00 3B\"";
        return false;
      }
      code.push_back(static_cast<char>(hex_digit(hex[0]) * 16 + hex_digit(hex[1])));
      hex.remove_prefix(2);
    }
    if (code.empty() || code.size() > 2) {
      why = "CODE needs one or two bytes";
      return false;
    }
    add_key(code, 0);
    return true;
  }
  if (auto key = named_key(rest)) {
    add_key(key->code, key->state);
    return true;
  }
  // A single character.
  if (const auto keys = characters(rest); keys && keys->size() == 1) {
    add_key((*keys)[0], 0);
    return true;
  }
  why = "unknown key";
  return false;
}

}  // namespace

std::optional<std::vector<KeyScriptStep>> parse_key_script(std::string_view utf8_text, std::string& error) {
  std::vector<KeyScriptStep> steps;
  int number = 0;
  while (!utf8_text.empty() || number == 0) {
    ++number;
    const std::size_t end = utf8_text.find('\n');
    std::string_view line = utf8_text.substr(0, end);
    utf8_text = end == std::string_view::npos ? std::string_view{} : utf8_text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string why;
    if (!parse_line(line, steps, why)) {
      error = "line " + std::to_string(number) + ": " + why + " \"" + std::string(line) + "\"";
      return std::nullopt;
    }
    if (utf8_text.empty()) break;
  }
  return steps;
}

void load_key_script(HeadlessFrontEnd& front, const std::vector<KeyScriptStep>& steps) {
  for (const auto& step : steps) {
    switch (step.kind) {
      case KeyScriptStep::Kind::key:
        front.push_key(step.key.code, step.key.state);
        break;
      case KeyScriptStep::Kind::wait:
        front.push_wait_ms(step.wait_ms);
        break;
      case KeyScriptStep::Kind::line:
        front.push_line(step.line);
        break;
    }
  }
}

}  // namespace zolt
