// VER, VOL, DATE, TIME, PROMPT, BREAK and VERIFY, the prompt's text, and
// what the DOS commands share: the drive messages and the questions.
//
// The clock is the host's: DATE and TIME show it and refuse to set it. The
// host has no volume labels; VOL shows a serial number made from the host
// file system's identity, the same each time for the same drive.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>

#include <cstdio>

#include "platform/console_io.h"
#include "platform/console_keys.h"
#include "platform/console_text.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_dos.h"
#include "tools/interpreter/command_parsing.h"

namespace zolt {

namespace {

constexpr const char* kVersion = "MS-DOS Version 5.00";
constexpr const char* kClockRefused = "The host's clock is not COMMAND's to set: change the date and time on the host";

struct Now {
  tm local{};
  int hundredths = 0;
};

Now now() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  Now n;
  ::localtime_r(&ts.tv_sec, &n.local);
  n.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return n;
}

// "Mon 12-21-2026", as the DATE command and $D show it.
std::string date_text(const Now& n) {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char text[32];
  std::snprintf(text, sizeof text, "%s %02d-%02d-%04d", days[n.local.tm_wday % 7], n.local.tm_mon + 1,
                n.local.tm_mday, n.local.tm_year + 1900);
  return text;
}

}  // namespace

void CommandInterpreter::DosCommands::drive_error(const CommandInterpreter& ci, int error, const std::string& path,
                                                  bool writing, const std::string& fallback) {
  if (error == dos_error::not_ready || error == dos_error::invalid_drive || error == dos_error::write_protected) {
    ci.report_drive_error(error, drive_letter_of(path, ci.dos_.current_drive()), writing);
  } else if (!fallback.empty()) {
    // A message of two lines is said as two.
    const std::size_t cut = fallback.find("\r\n");
    ci.say(fallback.substr(0, cut));
    if (cut != std::string::npos) ci.say(fallback.substr(cut + 2));
  }
}

std::optional<std::string> CommandInterpreter::DosCommands::ask_line(CommandInterpreter& ci,
                                                                     const std::string& question) {
  ci.out(ci.io_.out, question);
  std::string line;
  if (!console_read_line(ci.io_.in, line)) {
    ci.out(ci.io_.out, "\r\n");
    return std::nullopt;
  }
  // A terminal has shown what was typed; text from a file is shown here.
  if (!console_is_terminal(ci.io_.in)) ci.out(ci.io_.out, visible_controls(line) + "\r\n");
  return line;
}

char CommandInterpreter::DosCommands::ask_key(CommandInterpreter& ci, const std::string& question,
                                              const std::string& keys) {
  ci.out(ci.io_.out, question);
  for (;;) {
    const ConsoleKey key = console_read_char(ci.io_.in);
    if (key.kind != ConsoleKey::Kind::key) {
      ci.out(ci.io_.out, "\r\n");
      return 0;
    }
    if (key.text.size() != 1) continue;
    char c = key.text[0];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (keys.find(c) == std::string::npos) continue;
    ci.out(ci.io_.out, std::string(1, c) + "\r\n");
    return c;
  }
}

std::string CommandInterpreter::DosCommands::prompt_text(const CommandInterpreter& ci) {
  const std::optional<std::string> spec = ci.dos_.get_env("PROMPT");
  PromptValues values;
  values.path = ci.current_location();
  values.drive = static_cast<char>('A' + ci.dos_.current_drive());
  const Now n = now();
  values.date = date_text(n);
  char clock[32];
  std::snprintf(clock, sizeof clock, "%2d:%02d:%02d.%02d", n.local.tm_hour, n.local.tm_min, n.local.tm_sec,
                n.hundredths);
  values.time = clock;
  values.version = kVersion;
  return expand_prompt(spec && !spec->empty() ? *spec : std::string("$P$G"), values);
}

int CommandInterpreter::DosCommands::ver(CommandInterpreter& ci, const Call&) {
  ci.out(ci.io_.out, std::string("\r\n") + kVersion + "\r\n");
  return 0;
}

int CommandInterpreter::DosCommands::vol(CommandInterpreter& ci, const Call& call) {
  std::string drive;
  if (const std::string error = parse_one_argument(call.tail, false, drive); !error.empty()) {
    ci.say(error);
    return 1;
  }
  if (!drive.empty() && !(drive.size() == 2 && drive[1] == ':')) {
    ci.report_drive_error(dos_error::invalid_drive, drive_letter_of(drive, ci.dos_.current_drive()), false);
    return 1;
  }
  const char letter = drive_letter_of(drive, ci.dos_.current_drive());
  int error = dos_error::none;
  std::optional<ResolvedPath> root = ci.dos_.resolve(std::string(1, letter) + ":\\", &error);
  if (!root) {
    // Whatever kept the root from being found, VOL says the drive is not there.
    const bool drive_trouble = error == dos_error::not_ready || error == dos_error::write_protected;
    ci.report_drive_error(drive_trouble ? error : dos_error::invalid_drive, letter, false);
    return 1;
  }
  // The serial number: the host file system's identity, else its device.
  unsigned serial = 0;
  struct statfs fs {};
  if (::statfs(root->host_path.c_str(), &fs) == 0) {
    int parts[2];
    static_assert(sizeof parts == sizeof fs.f_fsid);
    __builtin_memcpy(parts, &fs.f_fsid, sizeof parts);
    serial = static_cast<unsigned>(parts[0]) ^ (static_cast<unsigned>(parts[1]) * 2654435761u);
  }
  if (serial == 0) {
    struct stat st {};
    if (::stat(root->host_path.c_str(), &st) == 0) serial = static_cast<unsigned>(st.st_dev) * 2654435761u;
  }
  char text[128];
  std::snprintf(text, sizeof text, "\r\n Volume in drive %c has no label\r\n Volume Serial Number is %04X-%04X\r\n",
                letter, (serial >> 16) & 0xFFFF, serial & 0xFFFF);
  ci.out(ci.io_.out, text);
  return 0;
}

int CommandInterpreter::DosCommands::date(CommandInterpreter& ci, const Call& call) {
  if (!trim_blanks_and_tabs(call.tail).empty()) {
    ci.say(kClockRefused);
    return 1;
  }
  ci.out(ci.io_.out, "Current date is " + date_text(now()) + "\r\n");
  std::optional<std::string> answer = ask_line(ci, "Enter new date (mm-dd-yy): ");
  if (!answer || trim_blanks_and_tabs(*answer).empty()) return 0;
  ci.say(kClockRefused);
  return 1;
}

int CommandInterpreter::DosCommands::time(CommandInterpreter& ci, const Call& call) {
  if (!trim_blanks_and_tabs(call.tail).empty()) {
    ci.say(kClockRefused);
    return 1;
  }
  const Now n = now();
  const int hour = n.local.tm_hour % 12 == 0 ? 12 : n.local.tm_hour % 12;
  char text[64];
  std::snprintf(text, sizeof text, "Current time is %2d:%02d:%02d.%02d%c\r\n", hour, n.local.tm_min, n.local.tm_sec,
                n.hundredths, n.local.tm_hour < 12 ? 'a' : 'p');
  ci.out(ci.io_.out, text);
  std::optional<std::string> answer = ask_line(ci, "Enter new time: ");
  if (!answer || trim_blanks_and_tabs(*answer).empty()) return 0;
  ci.say(kClockRefused);
  return 1;
}

int CommandInterpreter::DosCommands::prompt(CommandInterpreter& ci, const Call& call) {
  // The text after the delimiters that follow PROMPT ("PROMPT $P$G",
  // "PROMPT=$N$G"); none gives the default prompt back.
  std::size_t start = 0;
  while (start < call.tail.size() && std::string(" \t=,;").find(call.tail[start]) != std::string::npos) ++start;
  const std::string text = call.tail.substr(start);
  if (trim_blanks_and_tabs(text).empty()) {
    ci.dos_.unset_env("PROMPT");
  } else {
    ci.dos_.set_env("PROMPT", text);
  }
  return 0;
}

int CommandInterpreter::DosCommands::break_state(CommandInterpreter& ci, const Call& call) {
  const std::optional<std::string> word = parse_on_off(call.tail);
  if (!word) {
    ci.say("Must specify ON or OFF");
    return 1;
  }
  if (word->empty()) {
    ci.out(ci.io_.out, ci.break_on_ ? "BREAK is on\r\n" : "BREAK is off\r\n");
  } else {
    ci.break_on_ = *word == "ON";
  }
  return 0;
}

int CommandInterpreter::DosCommands::verify_state(CommandInterpreter& ci, const Call& call) {
  const std::optional<std::string> word = parse_on_off(call.tail);
  if (!word) {
    ci.say("Must specify ON or OFF");
    return 1;
  }
  if (word->empty()) {
    ci.out(ci.io_.out, ci.verify_on_ ? "VERIFY is on\r\n" : "VERIFY is off\r\n");
  } else {
    ci.verify_on_ = *word == "ON";
  }
  return 0;
}

}  // namespace zolt
