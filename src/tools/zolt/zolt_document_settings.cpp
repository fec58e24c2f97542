// The [settings] table of the document (see zolt_document.h): every setting
// by its name, each taken only when the menu would store it as it is.
//
// - The settings file as the menu loads it: each text line trimmed and cut
//   to its width. A value that this would change (blanks at its ends, a
//   double-byte character split at the width) is a problem, so that what is
//   imported is what the menu reads; the settings are written, read back as
//   the menu reads them and compared.
// - The rules of the settings dialogs (dialog_rules): a work editor, an
//   other system's extension that the environment settings take, a timed
//   launch of the form the timed-launch settings write, a defined device
//   with a name; the saver's idle time within the 16-bit range, the
//   selection colour 0 to 15, the screen mode 0 or 1.
#include <algorithm>
#include <array>
#include <iterator>

#include "menu/model/dialog_rules.h"
#include "menu/model/settings_format.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_document_values.h"

namespace zolt::document {

namespace {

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
    {"saverMinutes", &Settings::saverMinutes, SAVER_MINUTES_LOW, SAVER_MINUTES_HIGH},
    {"selectionColour", &Settings::selectionColour, 0, 15},
    {"monochrome", &Settings::monochrome, 0, 1},
};

// The keys of [settings] in file order (the order in which they are written).
const char* const SETTING_KEYS[] = {"workEditor", "configEditor", "filer", "externalSaver", "saverMinutes",
                                    "otherSystemExtension", "externalCommands", "timedLaunch", "deviceNames",
                                    "definedDevices", "fastBootParameters", "selectionColour", "monochrome"};

// A text value that was read, for the comparison with what the load reads.
struct ReadText {
  std::string name;    // "workEditor", "externalCommands 3"
  std::string Settings::*value = nullptr;
  std::array<std::string, 10> Settings::*commands = nullptr;
  std::array<std::string, 16> Settings::*devices = nullptr;
  std::size_t index = 0;
  Position at;

  const std::string& of(const Settings& s) const {
    if (commands) return (s.*commands)[index];
    if (devices) return (s.*devices)[index];
    return s.*value;
  }
};

template <std::size_t N>
void read_text_list(const toml::node& node, const std::string& what, std::size_t width,
                    std::array<std::string, N> Settings::*member, Settings& s, std::vector<ReadText>& read,
                    Problems& problems) {
  const auto* list = node.as_array();
  if (!list || list->size() != N) {
    problems.add(position_of(node), "settings: " + what + " must be a list of " + std::to_string(N) + " texts" +
                                        (list ? "; it has " + std::to_string(list->size()) : std::string()));
    return;
  }
  for (std::size_t i = 0; i < N; ++i) {
    const std::string name = what + " " + std::to_string(i + 1);
    if (auto text = read_text(*list->get(i), "settings: " + name, width, true, problems)) {
      (s.*member)[i] = *text;
      ReadText r;
      r.name = name;
      if constexpr (N == 10) r.commands = member;
      if constexpr (N == 16) r.devices = member;
      r.index = i;
      r.at = position_of(*list->get(i));
      read.push_back(r);
    }
  }
}

// What the menu's load would make of the text values: each one that it
// changes is a problem.
void compare_with_load(const Settings& s, const std::vector<ReadText>& read, Problems& problems) {
  const Settings loaded = decode_settings_file(encode_settings_file(s));
  for (const ReadText& r : read) {
    const std::string& value = r.of(s);
    const std::string& back = r.of(loaded);
    if (back == value) continue;
    if (sjis::trim(value) != value) {
      problems.add(r.at, "settings: " + r.name + " " + shown(value) +
                             " has blanks at its ends, which the menu drops when it reads the file: it reads " +
                             shown(back));
    } else {
      problems.add(r.at, "settings: " + r.name + " " + shown(value) + ": the menu reads it as " + shown(back));
    }
  }
}

}  // namespace

std::optional<int> read_settings_table(const toml::table& table, Position table_at, const DocumentRules& rules,
                                       Settings& s, Problems& problems) {
  for (const auto& [key, node] : table) {
    const std::string k = unshelter(key.str());
    if (std::find(std::begin(SETTING_KEYS), std::end(SETTING_KEYS), k) == std::end(SETTING_KEYS)) {
      problems.add(position_of(key), "settings: unknown setting \"" + k + "\"");
    }
  }
  for (const char* key : SETTING_KEYS) {
    if (!table.contains(key)) {
      problems.add(table_at, std::string("settings: ") + key +
                                 " is missing (a document that was cut short misses its last settings)");
    }
  }
  std::vector<ReadText> read;
  for (const TextSetting& t : TEXT_SETTINGS) {
    const toml::node* node = table.get(t.key);
    if (!node) continue;
    std::optional<std::string> text = read_text(*node, std::string("settings: ") + t.key, t.width, true, problems);
    if (!text) continue;
    s.*t.value = *text;
    ReadText r;
    r.name = t.key;
    r.value = t.value;
    r.at = position_of(*node);
    read.push_back(r);

    // The dialog that edits it.
    const std::string what = std::string("settings: ") + t.key + " " + shown(*text);
    if (t.value == &Settings::workEditor && work_editor_refused(*text)) {
      problems.add(r.at, "settings: workEditor is empty; the environment settings are not saved without a work editor");
    } else if (t.value == &Settings::otherSystemExtension) {
      if (const char* why = other_system_extension(rules.startup_extension, *text).refused) {
        problems.add(r.at, what + ": the environment settings refuse it: " + why);
      }
    } else if (t.value == &Settings::timedLaunch) {
      if (const char* why = timed_launch_refused(*text)) problems.add(r.at, what + ": " + why);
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
    read_text_list(*node, "externalCommands", SETTING_TEXT_WIDTH, &Settings::externalCommands, s, read, problems);
  }
  bool names_read = false;
  if (const toml::node* node = table.get("deviceNames")) {
    const std::size_t before = problems.count();
    read_text_list(*node, "deviceNames", DEVICE_NAME_WIDTH, &Settings::deviceNames, s, read, problems);
    names_read = problems.count() == before;
  }
  std::optional<int> defined;
  if (const toml::node* node = table.get("definedDevices")) {
    defined = read_devices(*node, "settings: definedDevices", problems);
    if (defined) {
      s.definedDevices = *defined;
      for (int d = 1; d <= 16 && names_read; ++d) {
        if ((*defined & (1 << (d - 1))) && !device_slot_defined(s.deviceNames[static_cast<std::size_t>(d - 1)], true)) {
          problems.add(position_of(*node), "settings: device " + std::to_string(d) +
                                               " is in definedDevices but has no name in deviceNames; the device "
                                               "screen keeps no device without a name");
        }
      }
    }
  }
  compare_with_load(s, read, problems);
  return defined;
}

}  // namespace zolt::document
