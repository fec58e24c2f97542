// Reading the TOML document of both data files (see zolt_document.h) with
// toml++: the document and its entries; the settings are
// zolt_document_settings.cpp.
//
// Decisions:
// - Text values are exactly the bytes the menu stores: a record field
//   without the blanks that pad it (leading blanks, a trailing full-width
//   blank and everything else stay), a setting as the menu holds it. Nothing
//   is trimmed or upper-cased on reading, so that a document written from
//   the files gives the same bytes again.
// - What the menu's load would cut, drop or change is a problem, not a
//   silent change: text too long for its field, lower case in a directory,
//   extension or shortcut letter (the load turns them to upper case), a
//   shortcut letter that is not A to Z or is used by a lower entry, a kind
//   that the load changes, devices on an entry that cannot load them or
//   devices that are not defined, a dummy title with a directory, extension
//   or shortcut letter. As a last guard each record is put through the
//   menu's own normalisation and must come out unchanged.
// - What the registration refuses is a problem too, by the registration's
//   own rules (dialog_rules): an entry without a name, a launch without a
//   directory or an extension, a directory that does not begin with a drive
//   letter and ":" or holds what DOS names cannot, a refused extension. The
//   registration also trims the name and the category and drops one
//   trailing "\" of the directory; the load keeps them as they are, and so
//   does import. Whether the folders and files exist is what zolt check
//   reports: a document may be imported before its folders are there.
// - The settings are written last and every setting is required: a document
//   cut short at a line end is still valid TOML, but then it misses at least
//   its last setting and is refused.
// - Entries are named by their number as the table key: "entry.7"; numbers
//   with leading zeros are refused, so no entry can be given twice.
#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "menu/model/dialog_rules.h"
#include "menu/model/table_format.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_document_values.h"
#include "tools/zolt/zolt_toml.h"

namespace zolt {

using document::position_of;
using document::Position;
using document::Problems;
using document::read_text;
using document::shown;

namespace {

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

// The text of a field whose value could not be read (a problem already
// says why): not blank, so that nothing else is said about it.
const std::string UNREAD = "\x01unread";

// Text that the padding of a field makes the same as no text.
bool blank(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

std::string entry_name(int n) {
  return "entry " + std::to_string(n);
}

// What an entry lacks for the registration, in words.
std::string lacking(int bits) {
  std::vector<std::string> parts;
  if (bits & REGISTRATION_NO_NAME) parts.push_back("a name");
  if (bits & REGISTRATION_NO_DIRECTORY) parts.push_back("a directory");
  if (bits & REGISTRATION_NO_EXTENSION) parts.push_back("an extension");
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    out += (i == 0 ? "" : i + 1 == parts.size() ? " and " : ", ") + parts[i];
  }
  return out;
}

class EntryReader {
 public:
  EntryReader(int n, const toml::table& table, const DocumentRules& rules, std::optional<int> defined_devices,
              std::array<int, 26>& shortcut_owner, Problems& problems)
      : n_(n), table_(table), rules_(rules), defined_(defined_devices), owner_(shortcut_owner),
        problems_(problems), who_(entry_name(n)) {}

  // The record, or nullopt after a problem.
  std::optional<AppRecord> read();

 private:
  Position at(const char* key) const {
    const toml::node* node = table_.get(key);
    return node ? position_of(*node) : position_of(table_);
  }
  void problem(const char* key, const std::string& message) { problems_.add(at(key), who_ + ": " + message); }
  int read_kind();
  // A text field; upper: the load turns it to upper case, so lower case in
  // it is a problem.
  std::string text_field(const char* key, char* field, std::size_t width, bool upper);
  void check_launch(int kind, const std::string& name, const std::string& directory, const std::string& extension,
                    const std::string& letter, int devices);

  const int n_;
  const toml::table& table_;
  const DocumentRules& rules_;
  const std::optional<int> defined_;
  std::array<int, 26>& owner_;
  Problems& problems_;
  const std::string who_;
};

int EntryReader::read_kind() {
  // The launch kind, by name, by number, or both when they agree (0: none).
  int kind = 0;
  const toml::node* word_node = table_.get("kind");
  const toml::node* number_node = table_.get("kind_number");
  std::optional<int> by_word;
  if (word_node) {
    const auto* word = word_node->as_string();
    if (word) {
      for (const KindWord& k : KIND_WORDS) {
        if (word->get() == k.word) by_word = k.kind;
      }
    }
    if (!by_word) {
      problem("kind", (word ? "kind \"" + unshelter(word->get()) + "\" does not exist" : std::string("kind must be a name")) +
                          "; the kinds are " + LAUNCH_KINDS);
    }
  }
  if (number_node) {
    const auto* number = number_node->as_integer();
    if (!number || !kind_kept_by_load(number->get())) {
      problem("kind_number", "kind_number " + (number ? std::to_string(number->get()) + " " : std::string()) +
                                 "does not exist; the kinds are " + LAUNCH_KINDS);
    } else {
      kind = static_cast<int>(number->get());
      if (word_node && by_word && launch_kind_word(kind) != word_node->as_string()->get()) {
        problem("kind", "kind \"" + unshelter(word_node->as_string()->get()) + "\" and kind_number " +
                            std::to_string(kind) + " disagree");
        kind = 0;
      }
    }
  } else if (by_word) {
    kind = *by_word;
  }
  if (!word_node && !number_node) {
    problems_.add(position_of(table_), who_ + ": kind is missing; the kinds are " + std::string(LAUNCH_KINDS));
  }
  return kind;
}

std::string EntryReader::text_field(const char* key, char* field, std::size_t width, bool upper) {
  const toml::node* node = table_.get(key);
  if (!node) return std::string();
  std::optional<std::string> text = read_text(*node, who_ + ": " + key, width, false, problems_);
  if (!text) return UNREAD;
  if (upper && sjis::upper_ascii(*text) != *text) {
    problem(key, std::string(key) + " " + shown(*text) + " is in lower case, which the menu's load turns into " +
                     shown(sjis::upper_ascii(*text)));
    *text = sjis::upper_ascii(*text);
  }
  std::string padded = *text;
  padded.resize(width, ' ');
  std::memcpy(field, padded.data(), width);
  return *text;
}

void EntryReader::check_launch(int kind, const std::string& name, const std::string& directory,
                               const std::string& extension, const std::string& letter, int devices) {
  const int launch_class = kind & 3;
  if (const int lacks = registration_refused(kind, name, blank(directory) ? "" : directory,
                                             blank(extension) ? "" : extension)) {
    problems_.add(position_of(table_), who_ + ": the registration takes no entry without " + lacking(lacks));
  }
  if (launch_class == 3) {
    if (!blank(directory) && directory != UNREAD) problem("directory", "a dummy title has no directory (the menu clears it)");
    if (!blank(extension) && extension != UNREAD) problem("extension", "a dummy title has no extension (the menu clears it)");
    if (!blank(letter) && letter != UNREAD) problem("shortcut", "a dummy title has no shortcut letter (the menu clears it)");
  } else {
    if (!blank(directory) && directory != UNREAD) {
      if (const char* why = registered_directory(directory).refused) {
        problem("directory", "directory " + shown(directory) + ": the registration refuses it: " + why);
      }
    }
    if (!blank(extension) && extension != UNREAD) {
      if (const char* why = registered_extension(rules_.startup_extension, extension).refused) {
        problem("extension", "extension " + shown(extension) + ": the registration refuses it: " + why);
      }
    }
  }
  if (devices != 0 && launch_class != 2) problem("devices", "only a batch entry loads devices (the menu clears them)");
  if (devices != 0 && launch_class == 2 && defined_) {
    for (int d = 1; d <= 16; ++d) {
      if ((devices & (1 << (d - 1))) && !(*defined_ & (1 << (d - 1)))) {
        problem("devices", "device " + std::to_string(d) + " is not in definedDevices (the menu drops it)");
      }
    }
  }
  if (!blank(letter) && letter != UNREAD && launch_class != 3) {
    // The letters of the lower entries, as the registration sees them.
    std::string taken(26, '0');
    for (std::size_t i = 0; i < 26; ++i) taken[i] = owner_[i] != 0 ? '1' : '0';
    const TakenValue v = registered_shortcut(letter, taken);
    const char c = sjis::upper_ascii(letter)[0];
    if (v.refused && (c < 'A' || c > 'Z' || letter.size() != 1)) {
      problem("shortcut", "the shortcut letter must be one letter A to Z");
    } else if (v.refused) {
      problem("shortcut", "shortcut letter " + std::string(1, c) + " is used twice: entry " +
                              std::to_string(owner_[static_cast<std::size_t>(c - 'A')]) +
                              " has it already (the menu drops it here)");
    } else {
      owner_[static_cast<std::size_t>(c - 'A')] = n_;
    }
  }
}

std::optional<AppRecord> EntryReader::read() {
  const std::size_t before = problems_.count();
  for (const auto& [key, node] : table_) {
    const std::string k = unshelter(key.str());
    if (std::find(std::begin(ENTRY_KEYS), std::end(ENTRY_KEYS), k) == std::end(ENTRY_KEYS)) {
      problems_.add(position_of(key), who_ + ": unknown key \"" + k + "\"");
    }
  }
  const int kind = read_kind();
  AppRecord r;
  const std::string name = text_field("name", r.name, sizeof r.name, false);
  text_field("category", r.category, sizeof r.category, false);
  const std::string directory = text_field("directory", r.directory, sizeof r.directory, true);
  const std::string extension = text_field("extension", r.extension, sizeof r.extension, true);
  const std::string letter = text_field("shortcut", &r.shortcut, 1, true);
  int devices = 0;
  if (const toml::node* node = table_.get("devices")) {
    devices = document::read_devices(*node, who_ + ": devices", problems_).value_or(0);
  }
  if (kind == 0) return std::nullopt;
  r.launch_kind = static_cast<std::int16_t>(kind);
  r.device_selection = static_cast<std::uint16_t>(devices);
  check_launch(kind, name, directory, extension, letter, devices);
  if (problems_.count() != before) return std::nullopt;

  // The last guard: the menu's own load must keep the record as it is.
  std::string letters(26, '0');
  for (std::size_t i = 0; i < 26; ++i) {
    if (owner_[i] != 0 && owner_[i] < n_) letters[i] = '1';
  }
  AppRecord loaded = r;
  normalise_table_record(loaded, defined_.value_or(0xFFFF), letters);
  if (std::memcmp(&loaded, &r, sizeof r) != 0) {
    problems_.add(position_of(table_), who_ + ": the menu would change this entry when it loads it");
    return std::nullopt;
  }
  return r;
}

}  // namespace

DocumentReading read_document(std::string_view text, const DocumentRules& rules) {
  DocumentReading reading;
  if (text.size() > DOCUMENT_SIZE_LIMIT) {
    reading.problems.push_back({0, 0, "the document is " + std::to_string(text.size()) + " bytes, more than the " +
                                          std::to_string(DOCUMENT_SIZE_LIMIT) +
                                          " a document of the two files can be (is it the right file?)"});
    return reading;
  }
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
    reading.problems.push_back({static_cast<int>(e.source().begin.line), static_cast<int>(e.source().begin.column),
                                "not a valid TOML document: " + unshelter(e.description())});
    return reading;
  }
  Problems problems;
  const int last_line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;

  for (const auto& [key, node] : doc) {
    const std::string k = unshelter(key.str());
    if (k != "entry" && k != "settings") problems.add(position_of(key), "unknown key \"" + k + "\"");
  }

  std::optional<int> defined;
  if (const toml::node* node = doc.get("settings")) {
    if (const auto* table = node->as_table()) {
      defined = document::read_settings_table(*table, position_of(*node), rules, reading.data.settings, problems);
    } else {
      problems.add(position_of(*node), "settings must be the table [settings]");
    }
  } else {
    problems.add({last_line, 0}, "the settings are missing: the document ends before its [settings] table "
                                 "(was it cut short?)");
  }

  std::array<const toml::table*, APP_COUNT + 1> entries{};
  if (const toml::node* node = doc.get("entry")) {
    if (const auto* table = node->as_table()) {
      for (const auto& [key, value] : *table) {
        const std::string k = unshelter(key.str());
        const int n = entry_key_number(k);
        if (n < 1 || n > APP_COUNT) {
          problems.add(position_of(value), "entry " + k + ": entries are numbered 1 to 100");
        } else if (!value.as_table()) {
          problems.add(position_of(value), entry_name(n) + " must be a table [entry." + k + "]");
        } else {
          entries[static_cast<std::size_t>(n)] = value.as_table();
        }
      }
    } else {
      problems.add(position_of(*node), "entry must hold tables [entry.N], N = 1 to 100");
    }
  }
  std::array<int, 26> shortcut_owner{};
  for (int n = 1; n <= APP_COUNT; ++n) {
    if (const toml::table* table = entries[static_cast<std::size_t>(n)]) {
      EntryReader reader(n, *table, rules, defined, shortcut_owner, problems);
      if (std::optional<AppRecord> r = reader.read()) reading.data.table[static_cast<std::size_t>(n)] = *r;
    }
  }
  const bool ok = problems.count() == 0;
  reading.problems = std::move(problems).sorted(reading.more_problems);
  reading.ok = ok;
  if (!reading.ok) reading.data = DataTables();
  return reading;
}

}  // namespace zolt
