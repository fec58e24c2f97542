// Reading the TOML document of both data files (see zolt_document.h) with
// toml++.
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
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>

#include "menu/model/settings_format.h"
#include "menu/model/table_format.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_toml.h"

namespace zolt {

namespace {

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
                                            "; the kinds are " + LAUNCH_KINDS);
    }
  }
  if (number_node) {
    const auto* number = number_node->as_integer();
    if (!number || !kind_kept_by_load(number->get())) {
      problems.add(line_of(*number_node),
                   who + ": kind_number " + (number ? std::to_string(number->get()) + " " : std::string()) +
                       "does not exist; the kinds are " + LAUNCH_KINDS);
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
  if (!word_node && !number_node) problems.add(table_line, who + ": kind is missing; the kinds are " + std::string(LAUNCH_KINDS));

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
