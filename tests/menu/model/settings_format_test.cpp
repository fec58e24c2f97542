// ZOLT_SYS.CFG as bytes: the 37 lines, their number forms, and what
// damaged or unusual files decode to.
#include "menu/model/settings_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "menu/model/data_file_bytes.h"
#include "menu/model/table_format.h"

namespace zolt {
namespace {

using test::default_lines;
using test::join_crlf;
using test::line_index;

TEST(SettingsFormat, NamesItsThirtySevenLines) {
  struct Case { std::string_view name; int i; int line; };
  const std::vector<Case> cases = {
      {"workEditor", 0, 1},       {"saverMinutes", 0, 5},     {"externalCommands", 0, 7},
      {"externalCommands", 9, 16}, {"timedLaunch", 0, 17},     {"deviceNames", 0, 18},
      {"deviceNames", 15, 33},    {"definedDevices", 0, 34},  {"monochrome", 0, 37},
      {"externalCommands", 10, 0}, {"workEditor", 1, 0},      {"nothing", 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(settings_line(c.name, c.i), c.line) << c.name << " " << c.i;
}

TEST(SettingsFormat, EncodesTheExactLinesAndNumberForms) {
  Settings s;
  s.workEditor = "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234";                 // 31 bytes: the first 30 are kept
  s.configEditor = "ＶＺエディタ";
  s.filer = std::string(29, 'F') + "あ";                            // the cut would split "あ": dropped
  s.externalSaver = "";
  s.saverMinutes = 3;
  s.otherSystemExtension = "SYSX";
  s.externalCommands[0] = "$$E1 $$A";
  s.externalCommands[1] = "CMD \"A,B\"";
  s.timedLaunch = "12:3445";
  s.deviceNames[0] = "マウス";
  s.deviceNames[15] = "EMS";
  s.definedDevices = 0x8001;                                        // the 16-bit mask as a signed number
  s.fastBootParameters = "ODE5S ODE5O";
  s.selectionColour = 21;
  s.monochrome = -3;                                                // remainders keep the sign

  std::vector<std::string> lines(37);
  lines[line_index("workEditor")] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  lines[line_index("configEditor")] = "ＶＺエディタ";
  lines[line_index("filer")] = std::string(29, 'F');
  lines[line_index("saverMinutes")] = " 3 ";
  lines[line_index("otherSystemExtension")] = "SYS";
  lines[line_index("externalCommands", 0)] = "$$E1 $$A";
  lines[line_index("externalCommands", 1)] = "CMD \"A,B\"";
  lines[line_index("timedLaunch")] = "12:3445";
  lines[line_index("deviceNames", 0)] = "マウス";
  lines[line_index("deviceNames", 15)] = "EMS";
  lines[line_index("definedDevices")] = "-32767 ";
  lines[line_index("fastBootParameters")] = "ODE5S ODE5O";
  lines[line_index("selectionColour")] = " 5 ";
  lines[line_index("monochrome")] = "-1 ";
  EXPECT_EQ(encode_settings_file(s), join_crlf(lines));
}

TEST(SettingsFormat, DecodesToDefinedValues) {
  struct Case {
    std::string name;
    std::string file;
    int saverMinutes, definedDevices, selectionColour, monochrome;
    std::string workEditor, configEditor;
    bool whole = true;   // exactly 37 lines
  };
  auto with = [](std::initializer_list<std::pair<std::string_view, std::string>> changes) {
    std::vector<std::string> lines = default_lines();
    for (const auto& [name, value] : changes) lines[line_index(name)] = value;
    return join_crlf(lines);
  };
  const std::string long_line(10000, 'L');
  const std::vector<Case> cases = {
      {"plain", with({{"workEditor", "VZ"}, {"configEditor", "MIFES"}, {"selectionColour", " 21 "}, {"monochrome", " 3 "}}), 3, 0, 5, 1, "VZ", "MIFES"},
      {"blanks and full-width blanks trimmed", with({{"workEditor", " 　VZ　 "}, {"saverMinutes", "　10　"}}), 10, 0, 8, 0, "VZ", ""},
      {"LF line ends", "VZ\nMIFES\n\n\n 7 \n", 7, 0, 0, 0, "VZ", "MIFES", false},
      {"two lines only", "VZ\r\nMIFES\r\n", 0, 0, 0, 0, "VZ", "MIFES", false},
      {"empty file", "", 0, 0, 0, 0, "", "", false},
      {"no numbers", with({{"saverMinutes", "abc"}, {"definedDevices", ""}, {"selectionColour", "-"}, {"monochrome", "x1"}}), 0, 0, 0, 0, "", ""},
      {"digits then text", with({{"saverMinutes", " 12abc"}, {"selectionColour", "+7"}}), 12, 0, 7, 0, "", ""},
      {"overflowing numbers", with({{"saverMinutes", "99999999999999999999999"}, {"definedDevices", "65535"}}), 32767, 0xFFFF, 8, 0, "", ""},
      {"16-bit mask wraps", with({{"definedDevices", "70000"}}), 3, 70000 % 65536, 8, 0, "", ""},
      {"negative mask", with({{"definedDevices", "-1"}}), 3, 0xFFFF, 8, 0, "", ""},
      {"negative values", with({{"saverMinutes", "-5"}, {"selectionColour", "-3"}, {"monochrome", "-1"}}), -5, 0, 13, 1, "", ""},
      {"overflowing negative minutes", with({{"saverMinutes", "-99999999999"}}), -32768, 0, 8, 0, "", ""},
      {"a line of 10,000 bytes", with({{"workEditor", long_line}, {"configEditor", long_line}}), 3, 0, 8, 0, long_line.substr(0, 30), long_line.substr(0, 30)},
      {"cut inside a double-byte character", with({{"workEditor", std::string(29, 'A') + "あ"}}), 3, 0, 8, 0, std::string(29, 'A'), ""},
      {"end-of-file mark", "VZ\r\n\x1aMIFES\r\n", 0, 0, 0, 0, "VZ", "", false},
      {"lines beyond 37 ignored", with({}) + "EXTRA\r\nMORE\r\n", 3, 0, 8, 0, "", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Settings s = decode_settings_file(c.file);
    EXPECT_EQ(s.saverMinutes, c.saverMinutes);
    EXPECT_EQ(s.definedDevices, c.definedDevices);
    EXPECT_EQ(s.selectionColour, c.selectionColour);
    EXPECT_EQ(s.monochrome, c.monochrome);
    EXPECT_EQ(s.workEditor, c.workEditor);
    EXPECT_EQ(s.configEditor, c.configEditor);
    EXPECT_EQ(is_whole_settings_file(c.file), c.whole);
  }

  // Binary data: every value within its width and range.
  std::string binary;
  for (int i = 0; i < 4000; ++i) binary.push_back(static_cast<char>((i * 37 + i / 7) & 0xFF));
  const Settings s = decode_settings_file(binary);
  EXPECT_LE(s.workEditor.size(), 30u);
  EXPECT_LE(s.otherSystemExtension.size(), 3u);
  EXPECT_LE(s.timedLaunch.size(), 7u);
  for (const std::string& name : s.deviceNames) EXPECT_LE(name.size(), 26u);
  EXPECT_TRUE(s.saverMinutes >= -32768 && s.saverMinutes <= 32767);
  EXPECT_TRUE(s.selectionColour >= 0 && s.selectionColour <= 15);
  EXPECT_TRUE(s.monochrome == 0 || s.monochrome == 1);
  EXPECT_TRUE(s.definedDevices >= 0 && s.definedDevices <= 0xFFFF);
}

TEST(DataFormats, EncodedValuesDecodeBackUnchanged) {
  Settings s;
  s.workEditor = "VZ \"A\",B;C";
  s.timedLaunch = "23:5900";
  s.deviceNames[3] = "ＲＳドライバ";
  s.saverMinutes = 999;
  s.definedDevices = 0xFFFF;
  s.selectionColour = 13;
  s.monochrome = 1;
  AppTable table{};
  AppRecord& r = table[42];
  r.launch_kind = 1;
  set_field(r.directory, sizeof r.directory, "C:\\GAME");
  r.shortcut = 'G';
  const std::string settings_file = encode_settings_file(s);
  const std::string table_file = encode_table_file(table);
  EXPECT_TRUE(is_whole_settings_file(settings_file));
  EXPECT_TRUE(is_whole_table_file(table_file));

  const Settings t = decode_settings_file(settings_file);
  std::string shortcut_map(26, '0');
  const AppTable again = decode_table_file(table_file, t.definedDevices, shortcut_map);
  EXPECT_EQ(t.workEditor, s.workEditor);
  EXPECT_EQ(t.timedLaunch, s.timedLaunch);
  EXPECT_EQ(t.deviceNames[3], s.deviceNames[3]);
  EXPECT_EQ(t.saverMinutes, 999);
  EXPECT_EQ(t.definedDevices, 0xFFFF);
  EXPECT_EQ(t.selectionColour, 13);
  EXPECT_EQ(t.monochrome, 1);
  EXPECT_EQ(std::memcmp(&again[42], &r, sizeof r), 0);
  EXPECT_EQ(shortcut_map, "00000010000000000000000000");
}

}  // namespace
}  // namespace zolt
