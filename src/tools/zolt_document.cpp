// The TOML document of both data files (see zolt_document.h), written and
// read with toml++.
//
// Decisions:
// - Text values are exactly the bytes the menu stores: a record field
//   without the blanks that pad it (leading blanks, a trailing full-width
//   blank and everything else stay), a setting as the menu holds it. Nothing
//   is trimmed on reading, so that a document written from the files gives
//   the same bytes again. Directory, extension and shortcut letter are
//   upper-cased on reading, as the menu's load does.
// - What the menu's load would cut, drop or change is a problem, not a
//   silent change: text too long for its field, a shortcut letter that is
//   not A to Z or is used by a lower entry, a kind that the load changes,
//   devices on an entry that cannot load them or devices that are not
//   defined, a dummy title with a directory, extension or shortcut letter.
//   As a last guard each record is put through the menu's own normalisation
//   and must come out unchanged.
// - The settings are written last and every setting is required: a document
//   cut short at a line end is still valid TOML, but then it misses at least
//   its last setting and is refused.
// - Entries are named by their number as the table key: "entry.7"; numbers
//   with leading zeros are refused, so no entry can be given twice.
#include "tools/zolt_document.h"

#define TOML_HEADER_ONLY 1
#define TOML_ASSERT(expr) static_assert(true)   // see shelter() below
#include <toml++/toml.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sstream>

#include "menu/core/data_files.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// -- writing ------------------------------------------------------------------

std::string quoted(const std::string& utf8) {
  std::ostringstream out;
  out << toml::value<std::string>(utf8);
  return out.str();
}

// A value of Shift-JIS bytes: a TOML string when the bytes have an exact
// UTF-8 form, else the bytes in hexadecimal.
std::string text_value(std::string_view bytes) {
  const std::string utf8 = sjis::to_utf8(bytes);
  const std::optional<std::string> back = sjis::from_utf8(utf8);
  if (back && *back == bytes) return quoted(utf8);
  std::string hex;
  char pair[3];
  for (const char c : bytes) {
    if (!hex.empty()) hex += ' ';
    std::snprintf(pair, sizeof pair, "%02X", static_cast<unsigned char>(c));
    hex += pair;
  }
  return "{ bytes = '" + hex + "' }";
}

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
  out += "kind = " + quoted(launch_kind_word(r.launch_kind)) + "\n";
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

// -- reading ------------------------------------------------------------------

// The toml++ parser of Debian (3.3) has two faults on text it should simply
// refuse:
// - its whitespace test reaches an "unreachable" branch (undefined
//   behaviour) for many characters other than ASCII, among them U+00A1 to
//   U+0499 and the kana (U+3041 to U+30FF), wherever it tests for
//   whitespace: between tokens, and while it skips a bad value to report it;
// - its internal assertions fail on some malformed text ("[/", "a=07:32:00-"),
//   which stops a debug build (TOML_ASSERT is therefore a no-op here, as in
//   a release build, where the parser then reports the error).
// So the parser never sees a character of U+0080 to U+FFFF: each is moved
// into the private plane 15 (U+F0080 to U+FFFFF, which no check of the
// parser looks at) before parsing and moved back in every text taken from
// the result. A document that holds a character of plane 15 itself is
// refused (no such character has a Shift-JIS form). Bytes that are not
// valid UTF-8 are left as they are, for the parser to report.
constexpr char32_t SHELTER_BASE = 0xF0000;

std::size_t utf8_length(unsigned char b) {
  return b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
}

// The code point of a valid UTF-8 sequence of n bytes at s, or nullopt.
std::optional<char32_t> decode_utf8(std::string_view s, std::size_t n) {
  if (n == 0 || s.size() < n) return std::nullopt;
  char32_t c = n == 1 ? static_cast<unsigned char>(s[0]) : static_cast<unsigned char>(s[0]) & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (b & 0x3F);
  }
  static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

void encode_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The text for the parser; problem.line is set when it cannot be given.
std::string shelter(std::string_view text, DocumentProblem& problem) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  int line = 1;
  std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;   // a byte-order mark
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b == '\n') ++line;
    const std::size_t n = utf8_length(b);
    const std::optional<char32_t> c = n > 1 ? decode_utf8(text.substr(i), n) : std::nullopt;
    if (!c) {
      out += text[i++];
      continue;
    }
    if (*c >= SHELTER_BASE && *c <= SHELTER_BASE + 0xFFFF) {
      char hex[16];
      std::snprintf(hex, sizeof hex, "U+%05X", static_cast<unsigned>(*c));
      problem = {line, std::string("the document holds ") + hex + ", which has no Shift-JIS form"};
      return "";
    }
    encode_utf8(*c <= 0xFFFF ? SHELTER_BASE + *c : *c, out);
    i += n;
  }
  return out;
}

// Text from the parser's result, with the characters moved back.
std::string unshelter(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = utf8_length(static_cast<unsigned char>(text[i]));
    const std::optional<char32_t> c = n == 4 ? decode_utf8(text.substr(i), 4) : std::nullopt;
    if (c && *c >= SHELTER_BASE && *c <= SHELTER_BASE + 0xFFFF) {
      encode_utf8(*c - SHELTER_BASE, out);
      i += 4;
    } else {
      out += text[i++];
    }
  }
  return out;
}

class Problems {
 public:
  void add(int line, std::string message) { list_.push_back({line, std::move(message)}); }
  std::size_t count() const { return list_.size(); }
  std::vector<DocumentProblem> sorted() && {
    std::stable_sort(list_.begin(), list_.end(),
                     [](const DocumentProblem& a, const DocumentProblem& b) { return a.line < b.line; });
    return std::move(list_);
  }

 private:
  std::vector<DocumentProblem> list_;
};

int line_of(const toml::node& node) {
  return static_cast<int>(node.source().begin.line);
}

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

// A text value as Shift-JIS bytes, checked against its width; a line of the
// settings file cannot hold a line feed or the end-of-file mark.
std::optional<std::string> read_text(const toml::node& node, const std::string& what, std::size_t width,
                                     bool settings_line, Problems& problems) {
  std::optional<std::string> bytes;
  if (const auto* text = node.as_string()) {
    const std::string utf8 = unshelter(text->get());
    bytes = sjis::from_utf8(utf8);
    if (!bytes) {
      problems.add(line_of(node), what + " holds " + first_unmapped(utf8) + ", which has no Shift-JIS form");
      return std::nullopt;
    }
  } else if (const auto* table = node.as_table(); table && table->size() == 1 && table->get_as<std::string>("bytes")) {
    bytes = parse_hex(table->get_as<std::string>("bytes")->get());
    if (!bytes) {
      problems.add(line_of(node), what + ": bytes must be pairs of hexadecimal digits, such as '83 41'");
      return std::nullopt;
    }
  } else {
    problems.add(line_of(node), what + " must be text");
    return std::nullopt;
  }
  if (bytes->size() > width) {
    problems.add(line_of(node), what + " is " + std::to_string(bytes->size()) + " bytes in Shift-JIS, at most " +
                                    std::to_string(width));
    return std::nullopt;
  }
  if (settings_line && bytes->find_first_of("\n\x1a") != std::string::npos) {
    problems.add(line_of(node), what + " holds a line feed or an end-of-file mark (1Ah), which a line of the "
                                       "settings file cannot hold");
    return std::nullopt;
  }
  return bytes;
}

std::optional<long long> read_number(const toml::node& node, const std::string& what, long long low,
                                     long long high, Problems& problems) {
  const auto* number = node.as_integer();
  if (!number) {
    problems.add(line_of(node), what + " must be a whole number");
    return std::nullopt;
  }
  const long long value = number->get();
  if (value < low || value > high) {
    problems.add(line_of(node), what + " is " + std::to_string(value) + "; it must be " + std::to_string(low) +
                                    " to " + std::to_string(high));
    return std::nullopt;
  }
  return value;
}

// A list of device numbers 1-16 as the 16-bit mask.
std::optional<int> read_devices(const toml::node& node, const std::string& what, Problems& problems) {
  const auto* list = node.as_array();
  if (!list) {
    problems.add(line_of(node), what + " must be a list of device numbers 1 to 16, such as [1, 3]");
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
      problems.add(line_of(element), what + ": device " + std::to_string(*n) + " is listed twice");
      ok = false;
    }
    mask |= bit;
  }
  return ok ? std::optional<int>(mask) : std::nullopt;
}

template <std::size_t N>
void read_text_list(const toml::node& node, const std::string& what, std::size_t width,
                    std::array<std::string, N>& values, Problems& problems) {
  const auto* list = node.as_array();
  if (!list || list->size() != N) {
    problems.add(line_of(node), "settings: " + what + " must be a list of " + std::to_string(N) + " texts" +
                                    (list ? "; it has " + std::to_string(list->size()) : std::string()));
    return;
  }
  for (std::size_t i = 0; i < N; ++i) {
    const std::string name = "settings: " + what + " " + std::to_string(i + 1);
    if (auto text = read_text(*list->get(i), name, width, true, problems)) values[i] = *text;
  }
}

struct TextSetting {
  const char* key;
  std::string Settings::*value;
  std::size_t width;
};
const TextSetting TEXT_SETTINGS[] = {
    {"workEditor", &Settings::workEditor, 30},
    {"configEditor", &Settings::configEditor, 30},
    {"filer", &Settings::filer, 30},
    {"externalSaver", &Settings::externalSaver, 30},
    {"otherSystemExtension", &Settings::otherSystemExtension, 3},
    {"timedLaunch", &Settings::timedLaunch, 7},
    {"fastBootParameters", &Settings::fastBootParameters, 30},
};

struct NumberSetting {
  const char* key;
  int Settings::*value;
  int low;
  int high;
};
const NumberSetting NUMBER_SETTINGS[] = {
    {"saverMinutes", &Settings::saverMinutes, 0, 32767},
    {"selectionColour", &Settings::selectionColour, 0, 15},
    {"monochrome", &Settings::monochrome, 0, 1},
};

// The keys of [settings] in file order (the order in which they are written).
const char* const SETTING_KEYS[] = {"workEditor", "configEditor", "filer", "externalSaver", "saverMinutes",
                                    "otherSystemExtension", "externalCommands", "timedLaunch", "deviceNames",
                                    "definedDevices", "fastBootParameters", "selectionColour", "monochrome"};

// Reads [settings]; definedDevices is nullopt when it could not be read.
std::optional<int> read_settings_table(const toml::table& table, int table_line, Settings& s, Problems& problems) {
  for (const auto& [key, node] : table) {
    const std::string k = unshelter(key.str());
    if (std::find(std::begin(SETTING_KEYS), std::end(SETTING_KEYS), k) == std::end(SETTING_KEYS)) {
      problems.add(line_of(node), "settings: unknown setting \"" + k + "\"");
    }
  }
  for (const char* key : SETTING_KEYS) {
    if (!table.contains(key)) {
      problems.add(table_line, std::string("settings: ") + key +
                                   " is missing (a document that was cut short misses its last settings)");
    }
  }
  for (const TextSetting& t : TEXT_SETTINGS) {
    if (const toml::node* node = table.get(t.key)) {
      if (auto text = read_text(*node, std::string("settings: ") + t.key, t.width, true, problems)) s.*t.value = *text;
    }
  }
  for (const NumberSetting& n : NUMBER_SETTINGS) {
    if (const toml::node* node = table.get(n.key)) {
      if (auto v = read_number(*node, std::string("settings: ") + n.key, n.low, n.high, problems)) {
        s.*n.value = static_cast<int>(*v);
      }
    }
  }
  if (const toml::node* node = table.get("externalCommands")) {
    read_text_list(*node, "externalCommands", 30, s.externalCommands, problems);
  }
  if (const toml::node* node = table.get("deviceNames")) read_text_list(*node, "deviceNames", 26, s.deviceNames, problems);
  std::optional<int> defined;
  if (const toml::node* node = table.get("definedDevices")) {
    defined = read_devices(*node, "settings: definedDevices", problems);
    if (defined) s.definedDevices = *defined;
  }
  return defined;
}

const char* const ENTRY_KEYS[] = {"name",      "category",  "kind",     "kind_number",
                                  "directory", "extension", "shortcut", "devices"};

struct KindWord {
  const char* word;
  int kind;
};
const KindWord KIND_WORDS[] = {{"zol", 1}, {"batch", 2}, {"dummy", 3}, {"zol-other", 5}};
const char* const KIND_LIST = "zol (1), batch (2), dummy (3), zol-other (5)";

// A kind number that the menu's load keeps as it is.
bool kind_kept_by_load(long long kind) {
  if (kind < -32768 || kind > 32767 || (kind & 3) == 0) return false;
  AppRecord r;
  r.launch_kind = static_cast<std::int16_t>(kind);
  std::string letters(26, '0');
  normalise_table_record(r, 0xFFFF, letters);
  return r.launch_kind == kind;
}

// "7" -> 7; 0 for anything that is not a plain decimal number.
int entry_key_number(const std::string& key) {
  if (key.empty() || key.size() > 4 || key[0] == '0') return 0;
  int n = 0;
  for (const char c : key) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

// Text that the padding of a field makes the same as no text.
bool blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

std::string entry_name(int n) {
  return "entry " + std::to_string(n);
}

// One entry; shortcut_owner: per letter, the entry that has it (0 = free).
void read_entry(int n, const toml::table& table, int table_line, std::optional<int> defined_devices,
                std::array<int, 26>& shortcut_owner, AppTable& out, Problems& problems) {
  const std::size_t before = problems.count();
  const std::string who = entry_name(n);
  for (const auto& [key, node] : table) {
    const std::string k = unshelter(key.str());
    if (std::find(std::begin(ENTRY_KEYS), std::end(ENTRY_KEYS), k) == std::end(ENTRY_KEYS)) {
      problems.add(line_of(node), who + ": unknown key \"" + k + "\"");
    }
  }

  // The launch kind, by name, by number, or both when they agree (0: none).
  int kind = 0;
  const toml::node* word_node = table.get("kind");
  const toml::node* number_node = table.get("kind_number");
  std::optional<int> by_word;
  if (word_node) {
    const auto* word = word_node->as_string();
    if (word) {
      for (const KindWord& k : KIND_WORDS) {
        if (word->get() == k.word) by_word = k.kind;
      }
    }
    if (!by_word) {
      problems.add(line_of(*word_node), who + (word ? ": kind \"" + unshelter(word->get()) + "\" does not exist" : ": kind must be a name") +
                                            "; the kinds are " + KIND_LIST);
    }
  }
  if (number_node) {
    const auto* number = number_node->as_integer();
    if (!number || !kind_kept_by_load(number->get())) {
      problems.add(line_of(*number_node),
                   who + ": kind_number " + (number ? std::to_string(number->get()) + " " : std::string()) +
                       "does not exist; the kinds are " + KIND_LIST);
    } else {
      kind = static_cast<int>(number->get());
      if (word_node && by_word && launch_kind_word(kind) != word_node->as_string()->get()) {
        problems.add(line_of(*word_node), who + ": kind \"" + unshelter(word_node->as_string()->get()) +
                                              "\" and kind_number " + std::to_string(kind) + " disagree");
        kind = 0;
      }
    }
  } else if (by_word) {
    kind = *by_word;
  }
  if (!word_node && !number_node) problems.add(table_line, who + ": kind is missing; the kinds are " + std::string(KIND_LIST));

  AppRecord r;
  auto text_field = [&](const char* key, char* field, std::size_t width, bool upper) {
    const toml::node* node = table.get(key);
    if (!node) return std::string();
    std::optional<std::string> text = read_text(*node, who + ": " + key, width, false, problems);
    if (!text) return std::string();
    if (upper) *text = sjis::upper_ascii(*text);
    std::string padded = *text;
    padded.resize(width, ' ');
    std::memcpy(field, padded.data(), width);
    return *text;
  };
  text_field("name", r.name, sizeof r.name, false);
  text_field("category", r.category, sizeof r.category, false);
  const std::string directory = text_field("directory", r.directory, sizeof r.directory, true);
  const std::string extension = text_field("extension", r.extension, sizeof r.extension, true);
  const std::string letter = text_field("shortcut", &r.shortcut, 1, true);
  int devices = 0;
  if (const toml::node* node = table.get("devices")) devices = read_devices(*node, who + ": devices", problems).value_or(0);
  const auto line = [&](const char* key) {
    const toml::node* node = table.get(key);
    return node ? line_of(*node) : table_line;
  };

  if (kind == 0) return;
  r.launch_kind = static_cast<std::int16_t>(kind);
  r.device_selection = static_cast<std::uint16_t>(devices);
  const int launch_class = kind & 3;
  if (launch_class == 3) {
    if (!blank(directory)) problems.add(line("directory"), who + ": a dummy title has no directory (the menu clears it)");
    if (!blank(extension)) problems.add(line("extension"), who + ": a dummy title has no extension (the menu clears it)");
    if (!blank(letter)) {
      problems.add(line("shortcut"), who + ": a dummy title has no shortcut letter (the menu clears it)");
    }
  }
  if (devices != 0 && launch_class != 2) {
    problems.add(line("devices"), who + ": only a batch entry loads devices (the menu clears them)");
  }
  if (devices != 0 && launch_class == 2 && defined_devices) {
    for (int d = 1; d <= 16; ++d) {
      if ((devices & (1 << (d - 1))) && !(*defined_devices & (1 << (d - 1)))) {
        problems.add(line("devices"), who + ": device " + std::to_string(d) +
                                          " is not in definedDevices (the menu drops it)");
      }
    }
  }
  if (!blank(letter) && launch_class != 3) {
    const char c = letter[0];
    if (c < 'A' || c > 'Z') {
      problems.add(line("shortcut"), who + ": the shortcut letter must be one letter A to Z");
    } else if (int& owner = shortcut_owner[static_cast<std::size_t>(c - 'A')]; owner != 0) {
      problems.add(line("shortcut"), who + ": shortcut letter " + std::string(1, c) + " is used twice: entry " +
                                         std::to_string(owner) + " has it already (the menu drops it here)");
    } else {
      owner = n;
    }
  }
  if (problems.count() != before) return;

  // The last guard: the menu's own load must keep the record as it is.
  std::string letters(26, '0');
  for (std::size_t i = 0; i < 26; ++i) {
    if (shortcut_owner[i] != 0 && shortcut_owner[i] < n) letters[i] = '1';
  }
  AppRecord loaded = r;
  normalise_table_record(loaded, defined_devices.value_or(0xFFFF), letters);
  if (std::memcmp(&loaded, &r, sizeof r) != 0) {
    problems.add(table_line, who + ": the menu would change this entry when it loads it");
    return;
  }
  out[static_cast<std::size_t>(n)] = r;
}

}  // namespace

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
  out += comment("Each entry that is not empty is [entry.N], N = 1 to 100; an entry left out is empty.");
  out += comment(std::string("kind: ") + KIND_LIST + "; devices: device numbers 1 to 16.");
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

DocumentReading read_document(std::string_view text) {
  DocumentReading reading;
  Problems problems;
  DocumentProblem unsafe;
  const std::string sheltered = shelter(text, unsafe);
  if (unsafe.line != 0) {
    reading.problems.push_back(std::move(unsafe));
    return reading;
  }
  toml::table doc;
  try {
    doc = toml::parse(sheltered, std::string_view("document"));
  } catch (const toml::parse_error& e) {
    reading.problems.push_back({static_cast<int>(e.source().begin.line),
                                "not a valid TOML document: " + unshelter(e.description())});
    return reading;
  }
  const int last_line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

  for (const auto& [key, node] : doc) {
    const std::string k = unshelter(key.str());
    if (k != "entry" && k != "settings") problems.add(line_of(node), "unknown key \"" + k + "\"");
  }

  std::optional<int> defined;
  if (const toml::node* node = doc.get("settings")) {
    if (const auto* table = node->as_table()) {
      defined = read_settings_table(*table, line_of(*node), reading.data.settings, problems);
    } else {
      problems.add(line_of(*node), "settings must be the table [settings]");
    }
  } else {
    problems.add(last_line, "the settings are missing: the document ends before its [settings] table "
                            "(was it cut short?)");
  }

  std::array<const toml::table*, APP_COUNT + 1> entries{};
  if (const toml::node* node = doc.get("entry")) {
    if (const auto* table = node->as_table()) {
      for (const auto& [key, value] : *table) {
        const std::string k = unshelter(key.str());
        const int n = entry_key_number(k);
        if (n < 1 || n > APP_COUNT) {
          problems.add(line_of(value), "entry " + k + ": entries are numbered 1 to 100");
        } else if (!value.as_table()) {
          problems.add(line_of(value), entry_name(n) + " must be a table [entry." + k + "]");
        } else {
          entries[static_cast<std::size_t>(n)] = value.as_table();
        }
      }
    } else {
      problems.add(line_of(*node), "entry must hold tables [entry.N], N = 1 to 100");
    }
  }
  std::array<int, 26> shortcut_owner{};
  for (int n = 1; n <= APP_COUNT; ++n) {
    if (const toml::table* table = entries[static_cast<std::size_t>(n)]) {
      read_entry(n, *table, line_of(*table), defined, shortcut_owner, reading.data.table, problems);
    }
  }
  reading.problems = std::move(problems).sorted();
  reading.ok = reading.problems.empty();
  if (!reading.ok) reading.data = DataTables();
  return reading;
}

}  // namespace zolt
