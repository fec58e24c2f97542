// ZOLT306's host options, --help and --version (see launcher_options.h).
#include "launcher/launcher_options.h"

#include "generated/zolt_version.h"
#include "platform/console_text.h"
#include "platform/drives.h"

namespace zolt {

namespace {

std::string help_text() {
  std::string file = drive_map_file_path();
  if (file.empty()) file = "~/.config/zolt/drives";
  return "Usage: ZOLT306 [SETTINGS-FOLDER]\n"
         "       ZOLT306 --help | --version\n"
         "Runs the menu ZOLT_EXE.EXE, and each application it hands over, until the\n"
         "menu ends. SETTINGS-FOLDER is a DOS path such as C:\\ZOLT; without it the\n"
         "menu takes ZOLT from the environment, else the root of the current drive.\n"
         "\n"
         "The drives come from ZOLT_DRIVES, else from the drive map file\n"
         "  " + file + "\n"
         "(one drive a line, such as C=/srv/pc98/c or A=/media/floppy,fd); without\n"
         "either, drive C is the working directory.\n"
         "\n"
         "  --help     show this help and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "See ZOLT306(1), zolt-drives(5) and zolt(1).\n";
}

}  // namespace

std::optional<LauncherOptionAnswer> launcher_option(const char* first_word) {
  if (first_word == nullptr) return std::nullopt;
  const std::string word = first_word;
  if (word.rfind("--", 0) != 0) return std::nullopt;
  LauncherOptionAnswer answer;
  if (word == "--help") {
    answer.out = help_text();
  } else if (word == "--version") {
    answer.out = std::string("ZOLT306 (ZOLT) ") + ZOLT_VERSION + "\n";
  } else {
    answer.status = USAGE_ERROR_STATUS;
    answer.err = "ZOLT306: unknown option " + visible_utf8(word) +
                 " (a settings folder is a DOS path such as C:\\ZOLT; ZOLT306 --help tells more)\n";
  }
  return answer;
}

}  // namespace zolt
