// The subcommands of zolt and its usage.
#include "tools/zolt/zolt_tool.h"

#include "generated/zolt_version.h"
#include "tools/zolt/zolt_folder.h"

namespace zolt {

const char* const ZOLT_USAGE =
    "usage: zolt export [-o FILE] [SETTINGS-FOLDER]\n"
    "       zolt import FILE [SETTINGS-FOLDER]\n"
    "       zolt check [SETTINGS-FOLDER]\n"
    "       zolt scan [--add] FOLDER [SETTINGS-FOLDER]\n"
    "       zolt --help | --version\n"
    "SETTINGS-FOLDER and FOLDER are DOS paths (C:\\ZOLT); the settings folder is the menu's\n"
    "(ZOLT, else the root of the current drive) when none is given. FILE is a host file, - for\n"
    "standard input or output.\n";

int zolt_usage_error(std::ostream& err, const std::string& message) {
  if (!message.empty()) err << "zolt: " << printable(message) << "\n";
  err << ZOLT_USAGE;
  return ZOLT_USAGE_ERROR;
}

std::optional<int> zolt_host_option(const std::vector<std::string>& args, std::ostream& out) {
  if (args.empty()) return std::nullopt;
  const std::string& command = args[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << ZOLT_USAGE;
    return ZOLT_OK;
  }
  if (command == "--version") {
    out << "zolt (ZOLT) " << ZOLT_VERSION << "\n";
    return ZOLT_OK;
  }
  return std::nullopt;
}

int run_zolt(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) return zolt_usage_error(err, "");
  if (const std::optional<int> answered = zolt_host_option(args, out)) return *answered;
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "export") return zolt_export(dos, rest, out, err);
  if (command == "import") return zolt_import(dos, rest, out, err);
  if (command == "check") return zolt_check(dos, rest, out, err);
  if (command == "scan") return zolt_scan(dos, rest, out, err);
  return zolt_usage_error(err, "unknown command \"" + command + "\"");
}

}  // namespace zolt
