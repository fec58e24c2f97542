// ZOLT_SYS.CFG as bytes.
//
// Decisions on damaged or unusual input, all of which load to defined values:
// - Fewer than 37 lines: the missing lines count as empty lines (text values
//   empty, numbers 0); lines after the 37th are ignored.
// - A number line is read as a decimal number: blanks, an optional sign and
//   digits; whatever follows the digits is ignored, and a line without digits
//   reads as 0. saverMinutes is kept within the 16-bit range -32768..32767,
//   as the environment settings store it (0 or less: never; a negative time
//   the dialog stored reads back as it was written, so the menu's own file
//   comes back byte for byte); definedDevices is taken modulo
//   65536 (a 16-bit mask, so -1 and 65535 both mean all 16 devices);
//   selectionColour and monochrome take the non-negative remainder, so a
//   negative colour never reaches the screen.
// - A text value is cut to its width in bytes; a double-byte character that
//   the cut would split is dropped whole (so the value may be one byte
//   shorter than the width).
// - Writing puts a line feed or an end-of-file mark (1Ah) inside a text
//   value as a blank, so the file always keeps its 37 lines (neither can come
//   from a loaded file; a lone carriage return is kept and reads back).
#include "menu/model/settings_format.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "menu/model/dialog_rules.h"
#include "platform/dos.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// The lines follow one another from line 1 to line 37.
constexpr bool lines_in_order() {
  int next = 1;
  for (const SettingLine& line : SETTINGS_FILE) {
    if (line.first != next || line.count < 1) return false;
    next += line.count;
  }
  return next == SETTINGS_LINES + 1;
}
static_assert(lines_in_order(), "SETTINGS_FILE covers the 37 lines in order");

// The members behind the names of SETTINGS_FILE.
std::string* text_value(Settings& s, std::string_view name, int i) {
  const auto at = static_cast<std::size_t>(i);
  if (name == "workEditor") return &s.workEditor;
  if (name == "configEditor") return &s.configEditor;
  if (name == "filer") return &s.filer;
  if (name == "externalSaver") return &s.externalSaver;
  if (name == "otherSystemExtension") return &s.otherSystemExtension;
  if (name == "externalCommands") return &s.externalCommands.at(at);
  if (name == "timedLaunch") return &s.timedLaunch;
  if (name == "deviceNames") return &s.deviceNames.at(at);
  if (name == "fastBootParameters") return &s.fastBootParameters;
  return nullptr;
}

int* number_value(Settings& s, std::string_view name) {
  if (name == "saverMinutes") return &s.saverMinutes;
  if (name == "definedDevices") return &s.definedDevices;
  if (name == "selectionColour") return &s.selectionColour;
  if (name == "monochrome") return &s.monochrome;
  return nullptr;
}

// A decimal number: blanks, an optional sign, digits; the rest is ignored.
// The magnitude saturates far beyond any 16-bit value.
long long read_number(const std::string& line) {
  const std::string t = sjis::trim(line);
  std::size_t i = 0;
  while (i < t.size() && (t[i] == '\t' || t[i] == ' ')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) {
    negative = t[i] == '-';
    ++i;
  }
  long long value = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    value = std::min(value * 10 + (t[i] - '0'), 1'000'000'000'000LL);
  }
  return negative ? -value : value;
}

int non_negative_remainder(long long value, long long divisor) {
  return static_cast<int>(((value % divisor) + divisor) % divisor);
}

int decoded_number(const SettingLine& line, long long value) {
  switch (line.kind) {
    case SettingKind::minutes:
      return static_cast<int>(std::clamp(value, static_cast<long long>(SAVER_MINUTES_LOW),
                                         static_cast<long long>(SAVER_MINUTES_HIGH)));
    case SettingKind::device_mask: return non_negative_remainder(value, 65536);
    case SettingKind::choice: return non_negative_remainder(value, static_cast<long long>(line.width));
    case SettingKind::text: break;
  }
  return 0;
}

// The number as the file holds it.
int encoded_number(const SettingLine& line, int value) {
  switch (line.kind) {
    case SettingKind::device_mask:
      // The 16-bit mask as the 16-bit signed number.
      return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
    case SettingKind::choice:
      // The remainder keeps the sign of the value, as the file has always held.
      return value % static_cast<int>(line.width);
    case SettingKind::minutes:
    case SettingKind::text: break;
  }
  return value;
}

std::string number_line(int value) {
  // " 3 " for 3, "-3 " for -3.
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

}  // namespace

int settings_line(std::string_view name, int i) {
  for (const SettingLine& line : SETTINGS_FILE) {
    if (line.name == name) return i >= 0 && i < line.count ? line.first + i : 0;
  }
  return 0;
}

Settings decode_settings_file(std::string_view bytes) {
  std::vector<std::string> lines = text_lines(std::string(bytes));
  lines.resize(SETTINGS_LINES);
  Settings settings;
  for (const SettingLine& line : SETTINGS_FILE) {
    for (int i = 0; i < line.count; ++i) {
      const std::string& text = lines[static_cast<std::size_t>(line.first - 1 + i)];
      if (line.kind == SettingKind::text) {
        *text_value(settings, line.name, i) = sjis::cut(sjis::trim(text), line.width);
      } else {
        *number_value(settings, line.name) = decoded_number(line, read_number(text));
      }
    }
  }
  return settings;
}

bool is_whole_settings_file(std::string_view bytes) {
  return text_lines(std::string(bytes)).size() == SETTINGS_LINES;
}

std::string encode_settings_file(const Settings& settings) {
  Settings s = settings;
  std::string out;
  for (const SettingLine& line : SETTINGS_FILE) {
    for (int i = 0; i < line.count; ++i) {
      if (line.kind == SettingKind::text) {
        std::string value = sjis::cut(*text_value(s, line.name, i), line.width);
        for (char& c : value) {
          if (c == '\n' || c == '\x1a') c = ' ';
        }
        out += value;
      } else {
        out += number_line(encoded_number(line, *number_value(s, line.name)));
      }
      out += "\r\n";
    }
  }
  return out;
}

}  // namespace zolt
