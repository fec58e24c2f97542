// The subcommands of zolt and its usage.
#include "tools/zolt/zolt_tool.h"

#include "tools/zolt/zolt_folder.h"

namespace zolt {

const char* const ZOLT_USAGE =
    "usage: zolt export [-o FILE] [SETTINGS-FOLDER]\n"
    "       zolt import FILE [SETTINGS-FOLDER]\n"
    "       zolt check [SETTINGS-FOLDER]\n"
    "       zolt scan [--add] FOLDER [SETTINGS-FOLDER]\n"
    "SETTINGS-FOLDER and FOLDER are DOS paths (C:\\ZOLT); the settings folder is the menu's\n"
    "(ZOLT, else the root of the current drive) when none is given. FILE is a host file, - for\n"
    "standard input or output.\n";

int zolt_usage_error(std::ostream& err, const std::string& message) {
  if (!message.empty()) err << "zolt: " << printable(message) << "\n";
  err << ZOLT_USAGE;
  return ZOLT_USAGE_ERROR;
}

int run_zolt(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return zolt_usage_error(err, "");
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "export") return zolt_export(dos, rest, out, err);
  if (command == "import") return zolt_import(dos, rest, out, err);
  if (command == "check") return zolt_check(dos, rest, out, err);
  if (command == "scan") return zolt_scan(dos, rest, out, err);
  if (command == "--help" || command == "-h" || command == "help") {
    out << ZOLT_USAGE;
    return ZOLT_OK;
  }
  return zolt_usage_error(err, "unknown command \"" + command + "\"");
}

}  // namespace zolt
