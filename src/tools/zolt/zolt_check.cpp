// zolt check [SETTINGS-FOLDER]: what the menu's load changes, what the
// dialogs refuse, and entry by entry what a launch would fail on; the
// external commands whose program cannot be found or run.
//
// Decisions:
// - The files are loaded as the menu loads them, and read once more as they
//   lie on disk: each entry and each setting that the load changes is
//   listed (a kind it takes as another, lower case it turns into upper case,
//   a shortcut letter or devices it drops, a dummy title's values it clears,
//   blanks it trims off a setting), so that nothing changes unseen.
// - Values that the registration or the settings dialogs refuse are listed
//   by the same rules (dialog_rules) that zolt import applies: an export of
//   such a folder cannot be imported until they are mended.
// - An external command is expanded as for an empty entry; its program is
//   the first word, found as the command interpreter finds it (its own
//   commands, then the program search), and must be a file the interpreter
//   can run: a batch file, a DOS program, or a host file it may execute. A
//   command whose first word comes from the entry ($$D, $$A, $$C) is not
//   checked: it depends on the entry.
// - At most PROBLEMS_SHOWN problems are printed, and the count of the rest.
#include <unistd.h>

#include <cstring>

#include "menu/model/data_files.h"
#include "menu/model/dialog_rules.h"
#include "menu/model/probing.h"
#include "menu/model/startup_files.h"
#include "menu/model/table_format.h"
#include "menu/screens/launch/launch.h"
#include "platform/program_start.h"
#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"
#include "tools/interpreter/command_interpreter.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_folder.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

namespace {

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void add(const std::string& place, const std::string& what) {
    if (count_++ < PROBLEMS_SHOWN) out_ << place << ": " << printable(what) << "\n";
  }
  std::size_t count() const { return count_; }
  std::size_t left_out() const { return count_ > PROBLEMS_SHOWN ? count_ - PROBLEMS_SHOWN : 0; }

 private:
  std::ostream& out_;
  std::size_t count_ = 0;
};

std::string entry_place(int n, const AppRecord& r) {
  return "entry " + std::to_string(n) + " (" + utf8(trim(field_text(r.name, sizeof r.name))) + ")";
}

// A record field as the document shows it, for messages.
std::string shown_field(const char* field, std::size_t width) {
  std::string text = field_text(field, width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text_value(text);
}

// A line of the settings file for a message: a long one shortened.
std::string shown_line(const std::string& line) {
  constexpr std::size_t SHOWN = 60;
  if (line.size() <= SHOWN) return text_value(line);
  return text_value(sjis::cut(line, SHOWN)) + " (and " + std::to_string(line.size() - sjis::cut(line, SHOWN).size()) +
         " bytes more)";
}

bool is_folder(const Dos& dos, const std::string& path) {
  std::uint8_t attributes = 0;
  return dos.get_attributes(path, attributes) == dos_error::none && (attributes & dos_attr::directory);
}

// What the load made of the record as it lies on disk.
void check_load(SettingsFolder& folder, int n, const AppRecord& raw, const AppRecord& r, const std::string& place,
                Report& report) {
  MenuState& state = folder.state();
  const int raw_class = raw.launch_class();
  if (raw_class == 0) {
    if (std::memcmp(&raw, &r, sizeof raw) != 0 && raw.launch_kind != 0) {
      report.add(place, "kind " + std::to_string(raw.launch_kind) + " is no launch kind; the menu takes the entry as empty");
    } else if (std::memcmp(&raw, &r, sizeof raw) != 0) {
      report.add(place, "an empty entry (kind 0) that holds values; the menu drops them");
    }
    return;
  }
  if (raw.launch_kind != r.launch_kind) {
    report.add(place, "kind " + std::to_string(raw.launch_kind) + " is taken as " + std::to_string(r.launch_kind) +
                          " (" + launch_kind_word(r.launch_kind) + ")");
  }
  const auto field = [&](const char* what, const char* a, const char* b, std::size_t width) {
    if (std::memcmp(a, b, width) == 0) return;
    if (raw_class == 3) {
      report.add(place, std::string("a dummy title has no ") + what + "; the menu drops " + shown_field(a, width));
    } else {
      report.add(place, std::string(what) + " " + shown_field(a, width) + " is read in upper case, as " +
                            shown_field(b, width));
    }
  };
  field("directory", raw.directory, r.directory, sizeof r.directory);
  field("extension", raw.extension, r.extension, sizeof r.extension);
  char letter = raw.shortcut;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if (raw_class == 3) {
    if (raw.shortcut != ' ') report.add(place, "a dummy title has no shortcut letter; the menu drops it");
  } else if (letter != ' ' && r.shortcut == ' ') {
    if (letter < 'A' || letter > 'Z') {
      report.add(place, "the shortcut letter is not A to Z; the menu drops it");
    } else {
      int owner = 0;
      for (int m = 1; m < n && owner == 0; ++m) {
        if (state.table[static_cast<std::size_t>(m)].shortcut == letter) owner = m;
      }
      report.add(place, std::string("shortcut letter ") + letter + " is entry " + std::to_string(owner) +
                            "'s too; the menu drops it here");
    }
  } else if (raw.shortcut != r.shortcut) {
    report.add(place, std::string("shortcut letter ") + raw.shortcut + " is read in upper case, as " + r.shortcut);
  }
  if (raw.device_selection != r.device_selection) {
    if (raw_class != 2) {
      report.add(place, "only a batch entry loads devices; the menu drops the devices selected");
    } else {
      for (int d = 1; d <= 16; ++d) {
        const int bit = 1 << (d - 1);
        if ((raw.device_selection & bit) && !(r.device_selection & bit)) {
          report.add(place, "device " + std::to_string(d) + " is selected but not defined; the menu drops it");
        }
      }
    }
  }
}

// What the registration would refuse of the entry as loaded.
void check_registration(const MenuState& state, const AppRecord& r, const std::string& place, Report& report) {
  const std::string name = trim(field_text(r.name, sizeof r.name));
  const std::string directory = trim(field_text(r.directory, sizeof r.directory));
  const std::string extension = trim(field_text(r.extension, sizeof r.extension));
  const int lacks = registration_refused(r.launch_kind, name, directory, extension);
  if (lacks & REGISTRATION_NO_NAME) report.add(place, "no name; the registration takes no entry without one");
  if (lacks & REGISTRATION_NO_EXTENSION) report.add(place, "no extension; the registration takes no launch without one");
  if (r.launch_class() == 3) return;
  if (!directory.empty()) {
    if (const char* why = registered_directory(directory).refused) {
      report.add(place, "directory " + shown_field(r.directory, sizeof r.directory) + ": the registration refuses it: " + why);
    }
  }
  if (!extension.empty()) {
    if (const char* why = registered_extension(state.startupExtension, extension).refused) {
      report.add(place, "extension " + shown_field(r.extension, sizeof r.extension) + ": the registration refuses it: " + why);
    }
  }
}

void check_entry(SettingsFolder& folder, int n, const AppRecord& raw, Report& report) {
  MenuState& state = folder.state();
  const Dos& dos = folder.dos();
  const AppRecord& r = state.table[static_cast<std::size_t>(n)];
  const std::string place = entry_place(n, r.launch_class() != 0 ? r : raw);
  check_load(folder, n, raw, r, place, report);
  if (r.launch_class() == 0) return;
  check_registration(state, r, place, report);

  const int launch_class = r.launch_class();
  if (launch_class != 1 && launch_class != 2) return;
  const std::string directory = trim(field_text(r.directory, sizeof r.directory));
  if (directory.empty()) {
    report.add(place, "no directory");
  } else if (const int drive = drive_number_of(dos, directory); probe_drive(dos, drive) < 0) {
    // Nothing on it can be found; one line says why.
    report.add(place, "directory " + utf8(directory) + ": drive " + std::string(1, static_cast<char>('A' + drive)) +
                          ": is not ready or cannot be used");
    return;
  } else if (!file_exists(dos, directory, EXISTS_ANY)) {
    report.add(place, "directory " + utf8(directory) + " not found");
  } else if (!is_folder(dos, directory)) {
    report.add(place, utf8(directory) + " is not a directory");
  }
  const std::string autoexec = startup_file_path(state, r, STARTUP_AUTOEXEC);
  if (!file_exists(dos, autoexec, EXISTS_ANY)) report.add(place, "AUTOEXEC file " + utf8(autoexec) + " not found");
  if (launch_class == 1) {
    const std::string config = startup_file_path(state, r, STARTUP_CONFIG);
    if (!file_exists(dos, config, EXISTS_ANY)) report.add(place, "CONFIG file " + utf8(config) + " not found");
    for (const int kind : {SYSTEM_IO, SYSTEM_MSDOS}) {
      const std::string path = startup_file_path(state, r, kind);
      if (!file_exists(dos, path, EXISTS_ANY)) {
        report.add(place, "system file " + utf8(path) + " not found");
      } else if (!file_exists(dos, path, EXISTS_SYSTEM)) {
        report.add(place, "system file " + utf8(path) + " has no system attribute");
      }
    }
  } else {
    const int selected = r.device_selection & state.settings.definedDevices;
    for (int d = 1; d <= 16; ++d) {
      if (!(selected & (1 << (d - 1)))) continue;
      const std::string path = build_path(state, FILE_DEVICE_FIRST + d - 1);
      if (!file_exists(dos, path, EXISTS_ANY)) {
        report.add(place, "device " + std::to_string(d) + " (" +
                              utf8(trim(state.settings.deviceNames[static_cast<std::size_t>(d - 1)])) +
                              "): definition file " + utf8(path) + " not found");
      }
    }
  }
}

// The settings file as it lies on disk beside what the load made of it, and
// the rules of the settings dialogs.
void check_settings(SettingsFolder& folder, const std::string& raw_file, Report& report) {
  const Settings& s = folder.state().settings;
  const std::string place = "settings";
  std::vector<std::string> lines = text_lines(raw_file);
  if (lines.size() != SETTINGS_LINES) {
    report.add(place, utf8(folder.settings_path()) + " has " + std::to_string(lines.size()) +
                          " lines, not 37; the menu loads what is there (the missing ones empty) and keeps the "
                          "original as ZOLT_SYS.BAK at its first save");
  }
  lines.resize(SETTINGS_LINES);
  const std::vector<std::string> loaded = text_lines(encode_settings_file(s));
  for (const SettingLine& line : SETTINGS_FILE) {
    for (int i = 0; i < line.count; ++i) {
      const std::size_t at = static_cast<std::size_t>(line.first - 1 + i);
      std::string name(line.name);
      if (line.count > 1) name += " " + std::to_string(i + 1);
      if (line.kind == SettingKind::text) {
        if (lines[at] != loaded[at]) {
          report.add(place, name + " " + shown_line(lines[at]) + " is read as " + text_value(loaded[at]) +
                                (sjis::trim(lines[at]) != lines[at] ? " (the menu drops the blanks at its ends)" : ""));
        }
      } else if (sjis::trim(lines[at]) != sjis::trim(loaded[at])) {
        // A number: its digits as the file holds them, and as the load reads them.
        report.add(place, name + " " + shown_line(sjis::trim(lines[at])) + " is read as " + sjis::trim(loaded[at]));
      }
    }
  }
  if (work_editor_refused(s.workEditor)) {
    report.add(place, "workEditor is empty; the environment settings are not saved without a work editor");
  }
  if (const char* why = other_system_extension(folder.state().startupExtension, s.otherSystemExtension).refused) {
    report.add(place, "otherSystemExtension " + text_value(s.otherSystemExtension) + ": the environment settings refuse it: " + why);
  }
  if (const char* why = timed_launch_refused(s.timedLaunch)) {
    report.add(place, "timedLaunch " + text_value(s.timedLaunch) + ": " + why);
  }
  for (int d = 1; d <= 16; ++d) {
    if (!(s.definedDevices & (1 << (d - 1)))) continue;
    const std::string path = build_path(folder.state(), FILE_DEVICE_FIRST + d - 1);
    const bool exists = file_exists(folder.dos(), path, EXISTS_ANY);
    if (!device_slot_defined(s.deviceNames[static_cast<std::size_t>(d - 1)], true)) {
      report.add(place, "device " + std::to_string(d) + " is defined but has no name; the device screen drops it");
    } else if (!exists) {
      report.add(place, "device " + std::to_string(d) + " (" + utf8(trim(s.deviceNames[static_cast<std::size_t>(d - 1)])) +
                            ") is defined but its definition file " + utf8(path) + " is missing; the device screen drops it");
    }
  }
}

// The program word of a command line: the first word, without a leading "@",
// a quoted word without its quotes.
std::string program_word(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '@')) ++i;
  if (i < line.size() && line[i] == '"') {
    const std::size_t end = line.find('"', i + 1);
    return line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
  }
  std::size_t end = i;
  while (end < line.size() && line[end] != ' ' && line[end] != '\t') end += sjis::char_length(line, end);
  return line.substr(i, end - i);
}

// The name of an interpreter command as the interpreter reads it: up to a
// character that may follow it without a blank ("CD..", "ECHO.", "DIR/W").
std::string command_name(const std::string& word) {
  const std::size_t end = word.find_first_of(".\\/,;=+");
  return word.substr(0, end);
}

bool ends_in_bat(const std::string& host_path) {
  return host_path.size() >= 4 && sjis::upper_ascii(host_path.substr(host_path.size() - 4)) == ".BAT";
}

void check_external_commands(SettingsFolder& folder, Report& report, int& checked) {
  MenuState& state = folder.state();
  const std::string own = own_program_folder();
  for (int i = 1; i <= 10; ++i) {
    const std::string& command = state.settings.externalCommands[static_cast<std::size_t>(i - 1)];
    if (trim(command).empty()) continue;
    ++checked;
    const std::string place = "external command " + std::to_string(i) + " (SHIFT+F" + std::to_string(i) + ")";
    const std::string head = sjis::upper_ascii(program_word(trim(command)));
    if (head.rfind("$$D", 0) == 0 || head.rfind("$$A", 0) == 0 || head.rfind("$$C", 0) == 0) continue;
    const std::string word = program_word(expand_command_macros(state, command, 0));
    if (word.empty()) {
      report.add(place, std::string("\"") + utf8(command) + "\" names no program");
      continue;
    }
    if (is_interpreter_command(command_name(word))) continue;
    const std::optional<std::string> found = folder.dos().find_program(word);
    if (!found) {
      report.add(place, "program " + utf8(word) + " not found (\"" + utf8(command) + "\")");
    } else if (!ends_in_bat(*found) && !(is_dos_executable(*found) && !is_own_program(*found, own)) &&
               ::access(found->c_str(), X_OK) != 0) {
      // The interpreter finds the file but the host will not start it.
      report.add(place, "program " + utf8(word) + " (" + printable(*found) +
                            ") cannot be run: it may not be executed, and the command interpreter refuses it with "
                            "\"Cannot execute " + utf8(word) + " (Permission denied)\"");
    }
  }
}

}  // namespace

int zolt_check(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') return zolt_usage_error(err, "unknown option \"" + a + "\"", "check");
  }
  if (args.size() > 1) return zolt_usage_error(err, "check takes one settings folder", "check");
  SettingsFolder folder(dos, args.empty() ? std::string() : sjis::from_host(args[0]));
  if (!folder.load(err)) return ZOLT_PROBLEMS;

  std::string raw_table, raw_settings;
  if (dos.read_file(folder.table_path(), raw_table) != dos_error::none ||
      dos.read_file(folder.settings_path(), raw_settings) != dos_error::none) {
    err << "zolt: cannot read the files of " << utf8(folder.directory()) << "\n";
    return ZOLT_PROBLEMS;
  }
  Report report(out);
  check_settings(folder, raw_settings, report);
  if (!is_whole_table_file(raw_table)) {
    report.add("table", utf8(folder.table_path()) + " is " + std::to_string(raw_table.size()) +
                            " bytes, not 9600; the menu loads the entries that are there whole and keeps the original "
                            "as ZOLT_APL.BAK at its first save");
  }
  int entries = 0;
  for (int n = 1; n <= APP_COUNT; ++n) {
    const std::size_t offset = sizeof(AppRecord) * static_cast<std::size_t>(n - 1);
    const AppRecord raw = offset + sizeof(AppRecord) <= raw_table.size()
                              ? decode_table_record(std::string_view(raw_table).substr(offset, sizeof(AppRecord)))
                              : AppRecord();
    entries += folder.state().table[static_cast<std::size_t>(n)].launch_class() != 0;
    check_entry(folder, n, raw, report);
  }
  int commands = 0;
  check_external_commands(folder, report, commands);
  if (report.count() == 0) {
    out << "zolt: " << utf8(folder.directory()) << ": " << entries << (entries == 1 ? " entry" : " entries")
        << " and " << commands << (commands == 1 ? " external command" : " external commands")
        << " checked, no problem found\n";
    return ZOLT_OK;
  }
  if (report.left_out() > 0) {
    out << "... and " << report.left_out() << " more (only the first " << PROBLEMS_SHOWN << " are shown)\n";
  }
  err << "zolt: " << report.count() << (report.count() == 1 ? " problem" : " problems") << " found\n";
  return ZOLT_PROBLEMS;
}

}  // namespace zolt
