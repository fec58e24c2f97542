// zolt check [SETTINGS-FOLDER]: entry by entry, what a launch would fail on,
// and the external commands whose program cannot be found.
//
// Decisions:
// - The table is loaded as the menu loads it, and read once more as it lies
//   on disk, so that what the load drops silently (a shortcut letter that is
//   not A to Z or that a lower entry has, devices that are not defined) is
//   reported too.
// - An external command is expanded as for an empty entry; its program is
//   the first word, found as the command interpreter finds it (its own
//   commands, then the program search). A command whose first word comes
//   from the entry ($$D, $$A, $$C) is not checked: it depends on the entry.
#include <cstring>

#include "menu/model/data_files.h"
#include "menu/model/probing.h"
#include "menu/model/startup_files.h"
#include "menu/model/table_format.h"
#include "menu/screens/launch/launch.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_interpreter.h"
#include "tools/zolt/zolt_folder.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

namespace {

class Report {
 public:
  explicit Report(std::ostream& out) : out_(out) {}
  void add(const std::string& place, const std::string& what) {
    out_ << place << ": " << what << "\n";
    ++count_;
  }
  int count() const { return count_; }

 private:
  std::ostream& out_;
  int count_ = 0;
};

std::string entry_place(int n, const AppRecord& r) {
  return "entry " + std::to_string(n) + " (" + utf8(trim(field_text(r.name, sizeof r.name))) + ")";
}

bool is_folder(const Dos& dos, const std::string& path) {
  std::uint8_t attributes = 0;
  return dos.get_attributes(path, attributes) == dos_error::none && (attributes & dos_attr::directory);
}

void check_entry(SettingsFolder& folder, int n, const AppRecord& raw, Report& report) {
  MenuState& state = folder.state();
  const Dos& dos = folder.dos();
  const AppRecord& r = state.table[static_cast<std::size_t>(n)];
  const std::string place = entry_place(n, r.launch_class() != 0 ? r : raw);

  // What the load dropped.
  const int raw_class = raw.launch_class();
  char letter = raw.shortcut;
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  if ((raw_class == 1 || raw_class == 2) && letter != ' ' && r.shortcut == ' ') {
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
  }
  if (raw_class == 2) {
    for (int d = 1; d <= 16; ++d) {
      const int bit = 1 << (d - 1);
      if ((raw.device_selection & bit) && !(state.settings.definedDevices & bit)) {
        report.add(place, "device " + std::to_string(d) + " is selected but not defined; the menu drops it");
      }
    }
  }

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

void check_external_commands(SettingsFolder& folder, Report& report, int& checked) {
  MenuState& state = folder.state();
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
    } else if (!is_interpreter_command(command_name(word)) && !folder.dos().find_program(word)) {
      report.add(place, "program " + utf8(word) + " not found (\"" + utf8(command) + "\")");
    }
  }
}

}  // namespace

int zolt_check(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') return zolt_usage_error(err, "unknown option \"" + a + "\"");
  }
  if (args.size() > 1) return zolt_usage_error(err, "check takes one settings folder");
  SettingsFolder folder(dos, args.empty() ? std::string() : sjis::from_host(args[0]));
  if (!folder.load(err)) return ZOLT_PROBLEMS;

  std::string raw_table;
  if (dos.read_file(folder.table_path(), raw_table) != dos_error::none) {
    err << "zolt: cannot read " << utf8(folder.table_path()) << "\n";
    return ZOLT_PROBLEMS;
  }
  Report report(out);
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
  err << "zolt: " << report.count() << (report.count() == 1 ? " problem" : " problems") << " found\n";
  return ZOLT_PROBLEMS;
}

}  // namespace zolt
