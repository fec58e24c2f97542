// The menu program's command line, its words and the file locations.
#include "menu/model/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zolt {
namespace {

const std::string ESC = "\x1b";

TEST(CommandLine, ParsesWordsAsTheCommandLineReaderDoes) {
  struct Case { std::string line; std::vector<std::string> words; };   // words 1, 2, ...
  const std::vector<Case> cases = {
      {"", {"", ""}},
      {"C C:\\MENU", {"C", "C:\\MENU", ""}},
      {"   c  c:\\menu\\", {"C", "C:\\MENU\\", ""}},
      {"C \"C:\\MY DIR\"", {"C", "C:\\MY DIR", ""}},
      {"C \"C:\\MY DIR", {"C", "C:\\MY DIR", ""}},              // a quote left open
      {"C A\"B C\"D", {"C", "AB CD", ""}},
      {"C \"\" D", {"C", "", "D"}},
      {"C A' B'\"", {"C", "A B\"", ""}},                       // apostrophe: next character as it is
      {"C D'", {"C", "D", ""}},
      {"C C:\\MY-DIR", {"C", "C:\\MY", ESC + "DIR"}},
      {"C /x -y", {"C", ESC + "X", ESC + "Y"}},
      {"C a/b", {"C", "A", ESC + "B"}},
      {"-S C", {ESC + "S", "C", ""}},
      {"C,D;E\tF", {"C", "D", "E", "F"}},
      {"C ,; \t D", {"C", "D", ""}},
      {"C D<E F", {"C", "D", ""}},
      {"C D>E", {"C", "D", ""}},
      {"C D|E", {"C", "D", ""}},
      {std::string("C D\0E", 5), {"C", "D", ""}},
      {"C \"D|E\"", {"C", "D|E", ""}},
      {"c ヂポ e", {"C", "ヂポ", "E"}},                         // 83 61 and 83 7C stay as they are
  };
  for (const Case& c : cases) {
    const CommandWords words = parse_command_line(c.line);
    for (std::size_t i = 0; i < c.words.size(); ++i) {
      EXPECT_EQ(command_word(words, static_cast<int>(i + 1)), c.words[i]) << "line \"" << c.line << "\" word " << i + 1;
    }
    EXPECT_EQ(command_word(words, 0), "");
  }
}

TEST(CommandLine, FormsThePathOfEveryFileKind) {
  struct Case { std::string line; std::string extension; int kind; std::string path; };
  const std::vector<Case> cases = {
      {"", "TMP", FILE_SETTINGS, "\\ZOLT_SYS.CFG"},
      {"", "TMP", FILE_TABLE, "\\ZOLT_APL.CFG"},
      {"", "TMP", FILE_HANDOVER_BATCH, "C:\\ZOLT_BAT.BAT"},      // no words: the current drive
      {"C C:\\MENU\\", "TMP", FILE_SETTINGS, "C:\\MENU\\ZOLT_SYS.CFG"},
      {"C C:\\MENU", "TMP", FILE_SETTINGS, "C:\\MENU\\ZOLT_SYS.CFG"},
      {"c c:\\menu", "TMP", FILE_TABLE, "C:\\MENU\\ZOLT_APL.CFG"},
      {"C \"C:\\MY DIR\"", "TMP", FILE_TABLE, "C:\\MY DIR\\ZOLT_APL.CFG"},
      {"C \"  C:\\X  \"", "TMP", FILE_SETTINGS, "C:\\X\\ZOLT_SYS.CFG"},
      {"C C:\\MY-DIR", "TMP", FILE_SETTINGS, "C:\\MY\\ZOLT_SYS.CFG"},
      {"C C:\\ソ", "TMP", FILE_SETTINGS, "C:\\ソ\\ZOLT_SYS.CFG"},     // 83 5C does not end in "\"
      {"D C:\\MENU", "TMP", FILE_HANDOVER_BATCH, "D:\\ZOLT_BAT.BAT"},
      {"D C:\\MENU", "TMP", FILE_DEVICE_LIST, "D:\\ZOLT_DEV.CFG"},
      {"D C:\\MENU", "TMP", FILE_TEMP_AUTOEXEC, "D:\\AUTOEXEC.TMP"},
      {"d C:\\MENU", "bcd", FILE_TEMP_CONFIG, "D:\\CONFIG.BCD"},
      {"DRIVE C:\\MENU", "TMP", FILE_TEMP_CONFIG, "D:\\CONFIG.TMP"},
      {"D C:\\MENU", "TMP", FILE_DEVICE_FIRST, "C:\\MENU\\ZOLT_DEV.C01"},
      {"D C:\\MENU", "TMP", 15, "C:\\MENU\\ZOLT_DEV.C10"},
      {"D C:\\MENU", "TMP", 21, "C:\\MENU\\ZOLT_DEV.C16"},
      {"D C:\\MENU", "TMP", 22, ""},
      {"D C:\\MENU", "TMP", -1, ""},
  };
  const int drive_c = 2;
  for (const Case& c : cases) {
    EXPECT_EQ(data_file_path(parse_command_line(c.line), drive_c, c.extension, c.kind), c.path)
        << c.line << " kind " << c.kind;
  }
}

TEST(CommandLine, WithoutWordsTheHandOverDriveIsTheCurrentDrive) {
  EXPECT_EQ(data_file_path(parse_command_line(""), 3, "TMP", FILE_DEVICE_LIST), "D:\\ZOLT_DEV.CFG");
  EXPECT_EQ(data_file_path(parse_command_line("  "), 0, "TMP", FILE_HANDOVER_BATCH), "A:\\ZOLT_BAT.BAT");
  EXPECT_EQ(data_file_path(parse_command_line("E"), 0, "TMP", FILE_HANDOVER_BATCH), "E:\\ZOLT_BAT.BAT");
}

}  // namespace
}  // namespace zolt
