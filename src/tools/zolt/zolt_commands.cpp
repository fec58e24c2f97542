// The subcommands of zolt, its usage, help and version.
#include "tools/zolt/zolt_tool.h"

#include "generated/zolt_version.h"
#include "tools/zolt/zolt_folder.h"

namespace zolt {

namespace {

struct Command {
  const char* name;
  const char* synopsis;
  const char* help;   // what zolt help NAME adds to the synopsis
  int (*run)(Dos&, const std::vector<std::string>&, std::ostream&, std::ostream&);
};

const Command COMMANDS[] = {
    {"export", "zolt export [-o FILE] [SETTINGS-FOLDER]",
     "Writes ZOLT_SYS.CFG and ZOLT_APL.CFG of the settings folder as one UTF-8 TOML document, on\n"
     "standard output or into FILE (- is standard output). The files are shown as the menu loads\n"
     "them; zolt check lists each entry that the load changes. zolt import gives the same bytes back.\n",
     zolt_export},
    {"import", "zolt import [--dry-run] FILE [SETTINGS-FOLDER]",
     "Reads a document (FILE, - for standard input) and writes both files of the settings folder\n"
     "with the menu's own save: both or neither, put in place as one change. Every value is checked\n"
     "first, and nothing is written unless all of them are ones the menu would store as they are:\n"
     "what the files can hold, what the menu's load keeps, what the registration and the settings\n"
     "dialogs take. The problems are reported with their line and column (the first 100, and how\n"
     "many more). --dry-run checks and reports without writing.\n",
     zolt_import},
    {"check", "zolt check [SETTINGS-FOLDER]",
     "Reports, entry by entry, what the menu's load changes and what a launch would fail on: the\n"
     "folder, the AUTOEXEC and CONFIG files, the device definition files, the system files of a ZOL\n"
     "launch, values the registration or the settings dialogs refuse, and external commands whose\n"
     "program is not found or cannot be run.\n",
     zolt_check},
    {"scan", "zolt scan [--add] FOLDER [SETTINGS-FOLDER]",
     "Proposes an entry for every folder below FOLDER that holds an AUTOEXEC.ext and is not registered\n"
     "yet; symbolic links are not followed. Prints the whole document with the proposals in the first\n"
     "free entries, or with --add writes them into ZOLT_APL.CFG.\n",
     zolt_scan},
};

const char* const COMMON =
    "SETTINGS-FOLDER and FOLDER are DOS paths (C:\\ZOLT); the settings folder is the menu's\n"
    "(ZOLT, else the root of the current drive) when none is given. FILE is a host file, - for\n"
    "standard input or output. The drives are those of ZOLT_DRIVES.\n"
    "Exit status: 0 done, 1 problems reported, 2 usage error.\n";

const Command* find_command(const std::string& name) {
  for (const Command& c : COMMANDS) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

std::string usage() {
  std::string out = "usage: ";
  bool first = true;
  for (const Command& c : COMMANDS) {
    out += std::string(first ? "" : "       ") + c.synopsis + "\n";
    first = false;
  }
  out += "       zolt help [COMMAND]\n       zolt --version\n";
  return out + COMMON;
}

bool is_help(const std::string& word) { return word == "--help" || word == "-h" || word == "help"; }

}  // namespace

int zolt_usage_error(std::ostream& err, const std::string& message, const std::string& command) {
  if (!message.empty()) err << "zolt: " << printable(message) << "\n";
  if (const Command* c = find_command(command)) {
    err << "usage: " << c->synopsis << "\n(zolt help " << c->name << " tells more)\n";
  } else {
    err << usage();
  }
  return ZOLT_USAGE_ERROR;
}

int zolt_information(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool& answered) {
  answered = true;
  if (args.empty()) return zolt_usage_error(err, "");
  if (args[0] == "--version") {
    out << "zolt (ZOLT) " << ZOLT_VERSION << "\n";
    return ZOLT_OK;
  }
  const bool help_first = is_help(args[0]);
  const bool help_after = find_command(args[0]) != nullptr && args.size() == 2 && (args[1] == "--help" || args[1] == "-h");
  if (help_first || help_after) {
    const std::string topic = help_first ? (args.size() > 1 ? args[1] : std::string()) : args[0];
    if (help_first && args.size() > 2) return zolt_usage_error(err, "help takes one command");
    if (topic.empty()) {
      out << usage();
      return ZOLT_OK;
    }
    const Command* c = find_command(topic);
    if (c == nullptr) return zolt_usage_error(err, "no command \"" + topic + "\"");
    out << "usage: " << c->synopsis << "\n" << c->help << COMMON;
    return ZOLT_OK;
  }
  answered = false;
  return ZOLT_OK;
}

int run_zolt(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool answered = false;
  const int status = zolt_information(args, out, err, answered);
  if (answered) return status;
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (const Command* c = find_command(args[0])) return c->run(dos, rest, out, err);
  return zolt_usage_error(err, "unknown command \"" + args[0] + "\"");
}

}  // namespace zolt
