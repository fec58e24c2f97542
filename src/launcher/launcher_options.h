// The host's own options of ZOLT306: --help and --version answer as host
// programs do. A DOS settings folder never begins with "--", so no word a
// user gives as a settings folder is taken for one; a single "-" (a DOS name
// such as -MENU) is still a settings folder.
#pragma once

#include <optional>
#include <string>

namespace zolt {

struct LauncherOptionAnswer {
  int status = 0;
  std::string out;   // for standard output
  std::string err;   // for standard error
};

// Looks at the first word after the program name (host text), before
// anything else is done, so that the answer needs no drive map. nullopt
// when it is no option: the launcher runs. "--help" and "--version" answer
// with status 0; any other word that begins with "--" is a usage error,
// status USAGE_ERROR_STATUS: the host's usual EX_USAGE (sysexits.h), since
// the launcher's 1 and 2 tell what became of the menu.
inline constexpr int USAGE_ERROR_STATUS = 64;
std::optional<LauncherOptionAnswer> launcher_option(const char* first_word);

}  // namespace zolt
