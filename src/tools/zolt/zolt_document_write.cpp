// Writing the TOML document of both data files (see zolt_document.h).
//
// Decisions:
// - Text values are exactly the bytes the menu stores: a record field
//   without the blanks that pad it (leading blanks, a trailing full-width
//   blank and everything else stay), a setting as the menu holds it; text
//   without an exact UTF-8 form as its bytes in hexadecimal.
// - The settings are written last (see zolt_document_read.cpp: a document
//   cut short misses one).
#include <cstdio>

#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"

namespace zolt {

namespace {

// Whether a UTF-8 sequence at i is a control character that a TOML string
// must escape (U+0000-U+001F, U+007F), or one of U+0080-U+009F, which some
// terminals obey as controls; its code in code.
bool control_at(const std::string& utf8, std::size_t i, unsigned& code) {
  const auto b = static_cast<unsigned char>(utf8[i]);
  if (b < 0x20 || b == 0x7F) {
    code = b;
    return true;
  }
  if (b == 0xC2 && i + 1 < utf8.size()) {
    const auto next = static_cast<unsigned char>(utf8[i + 1]);
    if (next >= 0x80 && next <= 0x9F) {
      code = next;
      return true;
    }
  }
  return false;
}

}  // namespace

std::string toml_string(const std::string& utf8) {
  // A literal string ('...') holds every character as it is but "'" and the
  // controls (a tab aside); otherwise a basic string with escapes, so that a
  // line feed anywhere (also first, where a multi-line string would drop
  // it) comes back.
  bool literal = utf8.find('\'') == std::string::npos;
  unsigned code = 0;
  for (std::size_t i = 0; i < utf8.size() && literal; ++i) {
    literal = utf8[i] == '\t' || !control_at(utf8, i, code);
  }
  if (literal) return "'" + utf8 + "'";
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const char c = utf8[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (control_at(utf8, i, code)) {
      static const char* const SHORT[] = {"\\b", "\\t", "\\n", nullptr, "\\f", "\\r"};
      if (code >= 8 && code <= 13 && SHORT[code - 8] != nullptr) {
        out += SHORT[code - 8];
      } else {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04X", code);
        out += escape;
      }
      if (code >= 0x80) ++i;   // the second byte of U+0080-U+009F
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string text_value(std::string_view bytes) {
  const std::string utf8 = sjis::to_utf8(bytes);
  const std::optional<std::string> back = sjis::from_utf8(utf8);
  if (back && *back == bytes) return toml_string(utf8);
  std::string hex;
  char pair[3];
  for (const char c : bytes) {
    if (!hex.empty()) hex += ' ';
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    hex += pair;
  }
  return "{ bytes = '" + hex + "' }";
}

namespace {

std::string field_value(const char* field, std::size_t width) {
  std::string_view text(field, width);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text_value(text);
}

std::string device_list(int mask) {
  std::string out = "[";
  for (int n = 1; n <= 16; ++n) {
    if ((mask & (1 << (n - 1))) == 0) continue;
    if (out.size() > 1) out += ", ";
    out += std::to_string(n);
  }
  return out + "]";
}

// A comment line: TOML comments hold no control characters but the tab.
std::string comment(const std::string& text) {
  std::string out = "#";
  if (!text.empty()) out += ' ';
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    out += (b < 0x20 && b != '\t') || b == 0x7F ? '?' : c;
  }
  return out + "\n";
}

void write_entry(std::string& out, int n, const AppRecord& r) {
  out += "[entry." + std::to_string(n) + "]\n";
  out += "name = " + field_value(r.name, sizeof r.name) + "\n";
  out += "category = " + field_value(r.category, sizeof r.category) + "\n";
  out += "kind = " + toml_string(launch_kind_word(r.launch_kind)) + "\n";
  out += "kind_number = " + std::to_string(r.launch_kind) + "\n";
  out += "directory = " + field_value(r.directory, sizeof r.directory) + "\n";
  out += "extension = " + field_value(r.extension, sizeof r.extension) + "\n";
  out += "shortcut = " + field_value(&r.shortcut, 1) + "\n";
  out += "devices = " + device_list(r.device_selection) + "\n";
}

template <std::size_t N>
void write_text_list(std::string& out, const char* key, const std::array<std::string, N>& values,
                     const char* label) {
  out += std::string(key) + " = [\n";
  for (std::size_t i = 0; i < N; ++i) {
    char note[48];
    std::snprintf(note, sizeof note, label, static_cast<int>(i + 1), static_cast<int>(i + 1));
    out += "  " + text_value(values[i]) + ",  # " + note + "\n";
  }
  out += "]\n";
}

}  // namespace

const char* const LAUNCH_KINDS = "zol (1), batch (2), dummy (3), zol-other (5)";

std::string launch_kind_word(int launch_kind) {
  switch (launch_kind & 3) {
    case 1:
      return (launch_kind & 4) ? "zol-other" : "zol";
    case 2:
      return "batch";
    case 3:
      return "dummy";
    default:
      return "";
  }
}

std::string write_document(const DataTables& data, const std::vector<std::string>& heading,
                           const std::map<int, std::vector<std::string>>& notes) {
  std::string out;
  for (const std::string& line : heading) out += comment(line);
  out += comment("The files as the menu loads them: a kind is shown as the menu takes it (4 is empty, 6 becomes 2,");
  out += comment("7 becomes 3), and shortcut letters used twice or not A to Z, devices that are not defined and the");
  out += comment("directory of a dummy title are dropped; zolt check lists each entry that the load changes.");
  out += comment("Each entry that is not empty is [entry.N], N = 1 to 100; an entry left out is empty.");
  out += comment(std::string("kind: ") + LAUNCH_KINDS + "; devices: device numbers 1 to 16.");
  out += comment("Text that UTF-8 cannot hold exactly is given as { bytes = '..' } in Shift-JIS.");
  out += comment("The settings come last: a document that was cut short misses one and is refused.");
  for (int n = 1; n <= APP_COUNT; ++n) {
    const AppRecord& r = data.table[static_cast<std::size_t>(n)];
    if (r.launch_class() == 0) continue;
    out += "\n";
    if (auto it = notes.find(n); it != notes.end()) {
      for (const std::string& line : it->second) out += comment(line);
    }
    write_entry(out, n, r);
  }

  const Settings& s = data.settings;
  out += "\n[settings]\n";
  out += "workEditor = " + text_value(s.workEditor) + "\n";
  out += "configEditor = " + text_value(s.configEditor) + "\n";
  out += "filer = " + text_value(s.filer) + "\n";
  out += "externalSaver = " + text_value(s.externalSaver) + "\n";
  out += "saverMinutes = " + std::to_string(s.saverMinutes) + "\n";
  out += "otherSystemExtension = " + text_value(s.otherSystemExtension) + "\n";
  write_text_list(out, "externalCommands", s.externalCommands, "%d: SHIFT+F%d");
  out += "timedLaunch = " + text_value(s.timedLaunch) + "\n";
  write_text_list(out, "deviceNames", s.deviceNames, "%d: ZOLT_DEV.C%02d");
  out += "definedDevices = " + device_list(s.definedDevices) + "\n";
  out += "fastBootParameters = " + text_value(s.fastBootParameters) + "\n";
  out += "selectionColour = " + std::to_string(s.selectionColour) + "\n";
  out += "monochrome = " + std::to_string(s.monochrome) + "\n";
  return out;
}

}  // namespace zolt
