// Numbers typed as text into the settings dialogs.
#include "menu/screens/settings/numeric_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zolt {

double numeric_value(const std::string& text) {
  std::size_t i = 0;
  const auto at = [&](std::size_t p) { return p < text.size() ? text[p] : '\0'; };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  while (at(i) == ' ' || at(i) == '\t') ++i;
  // Only the characters of a number are copied, so strtod never sees
  // anything it would read differently ("0x", "inf", "nan").
  std::string number;
  if (at(i) == '-' || at(i) == '+') number += text[i++];
  std::size_t digits = 0;
  while (digit(at(i))) {
    number += text[i++];
    ++digits;
  }
  if (at(i) == '.') {
    number += text[i++];
    while (digit(at(i))) {
      number += text[i++];
      ++digits;
    }
  }
  if (digits == 0) return 0.0;
  const char e = at(i);
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (at(j) == '-' || at(j) == '+') exponent += text[j++];
    if (digit(at(j))) {
      while (digit(at(j)) && exponent.size() < 6) exponent += text[j++];
      number += exponent;
    }
  }
  const double value = std::strtod(number.c_str(), nullptr);
  return std::isfinite(value) ? value : 0.0;
}

// Whether a value of magnitude below 2^63 is a whole number. (Written out
// rather than with the rounding functions of <cmath>, so that the menu needs
// no maths library: it loads faster and smaller.)
bool whole_number(double value) { return value == static_cast<double>(static_cast<long long>(value)); }

std::string decimal_form(double value) {
  if (value == 0.0) return "0";   // also -0
  char buffer[64];
  if (std::fabs(value) < 1e15 && whole_number(value)) {
    std::snprintf(buffer, sizeof buffer, "%.0f", value);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.7g", value);
  }
  return buffer;
}

int nearest_even_integer(double value) {
  // To the nearest whole number, halves to the even one; beyond the range
  // the nearest end of it.
  if (std::isnan(value)) return 0;
  const double v = std::clamp(value, -32769.0, 32768.0);
  long long below = static_cast<long long>(v);   // towards zero
  if (static_cast<double>(below) > v) --below;   // down
  const double fraction = v - static_cast<double>(below);
  if (fraction > 0.5 || (fraction == 0.5 && below % 2 != 0)) ++below;
  return static_cast<int>(std::clamp(below, -32768LL, 32767LL));
}

}  // namespace zolt
