// The commands of the interpreter: the one table by which the parser finds
// them, and those that print or change something: ECHO, CD, SET, PATH, TYPE,
// DIR, CLS, PAUSE and the drive change (the other DOS commands are in
// command_dos.h). Their messages are those of the DOS
// commands they copy.
#include <cstdio>
#include <cstring>

#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_dos.h"

extern char** environ;

namespace zolt {

char drive_letter_of(const std::string& path, int current_drive) {
  if (path.size() >= 2 && path[1] == ':') {
    char c = path[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c;
  }
  return static_cast<char>('A' + current_drive);
}

const CommandInterpreter::Builtin* CommandInterpreter::find_builtin(const std::string& name) {
  using I = CommandInterpreter;
  using Call = Builtin::Call;
  static const Builtin BUILTINS[] = {
      {"ECHO", nullptr, [](I& ci, const Call& c) { return ci.cmd_echo(c.tail); }},
      {"CD", nullptr, [](I& ci, const Call& c) { return ci.cmd_cd(c.args); }},
      {"CHDIR", nullptr, [](I& ci, const Call& c) { return ci.cmd_cd(c.args); }},
      {"SET", nullptr, [](I& ci, const Call& c) { return ci.cmd_set(c.tail); }},
      {"PATH", nullptr, [](I& ci, const Call& c) { return ci.cmd_path(c.tail); }},
      {"GOTO", nullptr, [](I& ci, const Call& c) { return ci.cmd_goto(c.args, c.frame); }},
      {"SHIFT", nullptr, [](I& ci, const Call& c) { return ci.cmd_shift(c.frame); }},
      {"TYPE", nullptr, [](I& ci, const Call& c) { return ci.cmd_type(c.args); }},
      {"DIR", nullptr, [](I& ci, const Call& c) { return ci.cmd_dir(c.args); }},
      {"CLS", nullptr, [](I& ci, const Call&) { return ci.cmd_cls(); }},
      {"PAUSE", nullptr, [](I& ci, const Call&) { return ci.cmd_pause(); }},
      {"EXIT", nullptr,
       [](I& ci, const Call&) {
         ci.exit_ = true;
         return 0;
       }},
      {"REM", [](I&, Text, BatchFrame*) { return 0; }, nullptr},
      // IF takes a blank or the end of the line after its name ("IF." is an
      // error).
      {"IF",
       [](I& ci, Text tail, BatchFrame* frame) {
         if (tail.size() != 0 && !tail.blank(0)) {
           ci.say("Syntax error");
           return 1;
         }
         return ci.execute_if(tail, frame);
       },
       nullptr},
      {"CALL", [](I& ci, Text tail, BatchFrame* frame) { return ci.execute(tail, frame, true); }, nullptr},
      // The commands of MS-DOS 5/6 beyond the batch language (command_dos.h).
      {"COPY", nullptr, &DosCommands::copy},
      {"DEL", nullptr, &DosCommands::del},
      {"ERASE", nullptr, &DosCommands::del},
      {"REN", nullptr, &DosCommands::ren},
      {"RENAME", nullptr, &DosCommands::ren},
      {"MD", nullptr, &DosCommands::md},
      {"MKDIR", nullptr, &DosCommands::md},
      {"RD", nullptr, &DosCommands::rd},
      {"RMDIR", nullptr, &DosCommands::rd},
      {"TRUENAME", nullptr, &DosCommands::truename},
      {"FOR", &DosCommands::for_line, nullptr},
      {"VER", nullptr, &DosCommands::ver},
      {"VOL", nullptr, &DosCommands::vol},
      {"DATE", nullptr, &DosCommands::date},
      {"TIME", nullptr, &DosCommands::time},
      {"PROMPT", nullptr, &DosCommands::prompt},
      {"BREAK", nullptr, &DosCommands::break_state},
      {"VERIFY", nullptr, &DosCommands::verify_state},
      {"LH", &DosCommands::loadhigh, nullptr},
      {"LOADHIGH", &DosCommands::loadhigh, nullptr},
  };
  for (const Builtin& builtin : BUILTINS) {
    if (name == builtin.name) return &builtin;
  }
  return nullptr;
}

void CommandInterpreter::report_drive_error(int error, char letter, bool writing) const {
  if (error == dos_error::not_ready) {
    say(std::string(writing ? "Not ready writing drive " : "Not ready reading drive ") + letter);
  } else if (error == dos_error::invalid_drive) {
    say("Invalid drive specification");
  } else if (error == dos_error::write_protected) {
    say(std::string("Write protect error writing drive ") + letter);
  } else if (error == dos_error::path_not_found) {
    say("Path not found");
  } else if (error == dos_error::access_denied) {
    say("Access denied");
  } else {
    say("File not found");
  }
}

int CommandInterpreter::cmd_echo(const std::string& tail) {
  if (trim_blanks_and_tabs(tail).empty() && (tail.empty() || tail[0] == ' ' || tail[0] == '\t')) {
    out(io_.out, echo_on_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
    return 0;
  }
  std::string word = upper_word(trim_blanks_and_tabs(tail));
  if (word == "ON" || word == "OFF") {
    echo_on_ = word == "ON";
    return 0;
  }
  // One delimiter after ECHO separates; everything after it is the text
  // ("ECHO." prints an empty line).
  std::string text = tail.substr(1);
  out(io_.out, text + "\r\n");
  return 0;
}

int CommandInterpreter::cmd_cd(const std::vector<std::string>& args) {
  const int current = dos_.current_drive();
  if (args.empty() || (args[0].size() == 2 && args[0][1] == ':')) {
    int drive = current;
    if (!args.empty()) {
      drive = drive_letter_of(args[0], current) - 'A';
      if (drive < 0 || drive > 25 || dos_.drives().find(drive) == nullptr) {
        report_drive_error(dos_error::invalid_drive, drive_letter_of(args[0], current), false);
        return 1;
      }
    }
    std::string where(1, static_cast<char>('A' + drive));
    out(io_.out, where + ":\\" + visible_controls(dos_.current_directory(drive)) + "\r\n");
    return 0;
  }
  int r = dos_.change_directory(args[0]);
  if (r == dos_error::none) return 0;
  if (r == dos_error::not_ready || r == dos_error::invalid_drive) {
    report_drive_error(r, drive_letter_of(args[0], current), false);
  } else {
    say("Invalid directory");
  }
  return 1;
}

int CommandInterpreter::cmd_set(const std::string& tail) {
  std::string text = tail;
  std::size_t b = text.find_first_not_of(" \t");
  text = b == std::string::npos ? std::string() : text.substr(b);
  if (text.empty()) {
    // The DOS environment: the host's, with the DOS PATH in place of the
    // host's own PATH (which DOS programs never see).
    std::string listing;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
      std::string entry(*e);
      std::size_t eq = entry.find('=');
      if (eq == std::string::npos) continue;
      std::string name = entry.substr(0, eq);
      if (name == "PATH" || name == "ZOLT_DOS_PATH") continue;
      listing += sjis::from_host(name) + "=" + sjis::from_host(entry.substr(eq + 1)) + "\r\n";
    }
    if (auto path = dos_.get_env("PATH")) listing = "PATH=" + *path + "\r\n" + listing;
    out(io_.out, listing);
    return 0;
  }
  // Everything before "=" is the name, blanks after it included, as on DOS:
  // "SET NAME = x" sets "NAME " to " x", which %NAME % finds.
  std::size_t eq = text.find('=');
  std::string name = eq == std::string::npos ? std::string() : upper_word(text.substr(0, eq));
  if (name.empty()) {
    say("Syntax error");
    return 1;
  }
  std::string value = text.substr(eq + 1);
  if (value.empty()) {
    dos_.unset_env(name);
  } else {
    dos_.set_env(name, value);
  }
  return 0;
}

int CommandInterpreter::cmd_path(const std::string& tail) {
  std::string text = trim_blanks_and_tabs(tail);
  if (!text.empty() && text[0] == '=') text = trim_blanks_and_tabs(text.substr(1));
  if (text.empty()) {
    auto path = dos_.get_env("PATH");
    out(io_.out, path && !path->empty() ? "PATH=" + *path + "\r\n" : std::string("No Path\r\n"));
    return 0;
  }
  if (text == ";") {
    dos_.unset_env("PATH");
  } else {
    dos_.set_env("PATH", upper_word(text));
  }
  return 0;
}

int CommandInterpreter::cmd_type(const std::vector<std::string>& args) {
  if (args.empty()) {
    say("Required parameter missing");
    return 1;
  }
  std::string bytes;
  int r = dos_.read_file(args[0], bytes);
  if (r != dos_error::none) {
    if (r == dos_error::file_not_found) {
      say("File not found - " + args[0]);
    } else {
      report_drive_error(r, drive_letter_of(args[0], dos_.current_drive()), false);
    }
    return 1;
  }
  std::size_t eof = bytes.find('\x1a');
  if (eof != std::string::npos) bytes.resize(eof);
  out(io_.out, bytes);
  return 0;
}

int CommandInterpreter::cmd_dir(const std::vector<std::string>& args) {
  std::string spec;
  for (const std::string& a : args) {
    if (!a.empty() && a[0] == '/') continue;   // /W, /P and the like change nothing here
    spec = a;
    break;
  }
  std::string pattern = spec;
  if (pattern.empty()) {
    pattern = "*.*";
  } else {
    std::uint8_t attributes = 0;
    // A last character such as 表 (95h 5Ch) does not end in a separator.
    if (ends_in_separator(pattern) || pattern.back() == ':') {
      pattern += "*.*";
    } else if (dos_.get_attributes(pattern, attributes) == dos_error::none &&
               (attributes & dos_attr::directory) != 0) {
      pattern += "\\*.*";
    }
  }
  int error = 0;
  auto resolved = dos_.resolve(pattern, &error);
  if (!resolved) {
    report_drive_error(error, drive_letter_of(pattern, dos_.current_drive()), false);
    return 1;
  }
  std::string folder = resolved->dos_path;
  const std::size_t cut = last_separator(folder);
  if (cut != std::string::npos) folder.resize(cut == 2 ? 3 : cut);

  DirSearch search;
  FindEntry entry;
  int r = dos_.find_first(pattern, dos_attr::directory, search, entry);
  if (r != dos_error::none && r != dos_error::file_not_found && r != dos_error::no_more_files) {
    report_drive_error(r, drive_letter_of(pattern, dos_.current_drive()), false);
    return 1;
  }
  std::string listing = "\r\n Directory of " + visible_controls(folder) + "\r\n\r\n";
  int files = 0;
  unsigned long long bytes = 0;
  for (; r == dos_error::none; r = dos_.find_next(search, entry)) {
    char line[64];
    if ((entry.attributes & dos_attr::directory) != 0) {
      std::snprintf(line, sizeof line, "  %10s", "<DIR>");
    } else {
      std::snprintf(line, sizeof line, "  %10lu", static_cast<unsigned long>(entry.size));
      ++files;
      bytes += entry.size;
    }
    // A name with control bytes shows them: one entry, one line.
    const std::string name = visible_controls(entry.name);
    listing += sjis::pad(name, name.size() > 12 ? name.size() : 12) + line + "\r\n";
  }
  if (files == 0 && listing.find("<DIR>") == std::string::npos) {
    out(io_.out, listing);
    say("File not found");
    return 1;
  }
  char summary[80];
  std::snprintf(summary, sizeof summary, "%9d file(s) %14llu bytes\r\n", files, bytes);
  out(io_.out, listing + summary);
  return 0;
}

int CommandInterpreter::cmd_cls() {
  // The host's terminal is cleared with its own control sequence; a file or
  // pipe gets nothing.
  console_control(io_.out, "\x1b[H\x1b[2J");
  return 0;
}

int CommandInterpreter::cmd_pause() {
  out(io_.out, "Press any key to continue . . .");
  console_read_key(io_.in);
  out(io_.out, "\r\n");
  return 0;
}

int CommandInterpreter::cmd_drive(const std::string& letter) {
  int drive = letter[0] - 'A';
  int r = dos_.set_current_drive(drive);
  if (r == dos_error::none) return 0;
  report_drive_error(r == dos_error::not_ready ? r : dos_error::invalid_drive, letter[0], false);
  return 1;
}

}  // namespace zolt
