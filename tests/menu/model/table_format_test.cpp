// ZOLT_APL.CFG as bytes: the records at their offsets, and how each record
// is taken in.
#include "menu/model/table_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/model/data_file_bytes.h"

namespace zolt {
namespace {

using test::blank_table;
using test::BLANK_RECORD;
using test::record_bytes;

TEST(TableFormat, EncodesRecordsOneToHundredAtTheirOffsets) {
  AppTable table{};
  AppRecord& r = table[1];
  r.launch_kind = 2;
  set_field(r.name, sizeof r.name, "ワープロ");
  set_field(r.category, sizeof r.category, "エディタ");
  set_field(r.directory, sizeof r.directory, "C:\\WP");
  set_field(r.extension, sizeof r.extension, "WP1");
  r.shortcut = 'W';
  r.device_selection = 0x0105;
  table[100].launch_kind = 5;
  table[0].launch_kind = 3;                                         // record 0 is never saved

  const std::string file = encode_table_file(table);
  ASSERT_EQ(file.size(), 9600u);
  EXPECT_EQ(file.substr(0, 96), record_bytes(2, "ワープロ", "エディタ", "C:\\WP", "WP1", 'W', 0x0105));
  EXPECT_EQ(file.substr(96, 96), BLANK_RECORD);
  EXPECT_EQ(file.substr(9504, 96), record_bytes(5, "", "", "", "", ' ', 0));
}

TEST(TableFormat, DecodingNormalisesEveryRecord) {
  const int defined_devices = 1;                                      // device 1
  struct Case {
    std::string input;                  // the record in the file
    int kind;                           // what loads
    std::string directory, extension;
    char shortcut;
    unsigned devices;
  };
  const std::vector<Case> cases = {
      /* 1 */ {record_bytes(0, "GONE", "X", "C:\\X", "X", 'X', 7), 0, "", "", ' ', 0},
      /* 2 */ {record_bytes(1, "ZOL", "", "c:\\wp", "wp1", 'k', 3), 1, "C:\\WP", "WP1", 'K', 0},
      /* 3 */ {record_bytes(2, "BAT", "", "C:\\B", "B", 'K', 5), 2, "C:\\B", "B", ' ', 1},   // K is taken by 2
      /* 4 */ {record_bytes(3, "TITLE", "", "C:\\T", "T", 'Q', 5), 3, "", "", ' ', 0},
      /* 5 */ {record_bytes(4, "FOUR", "", "C:\\F", "F", 'F', 0), 0, "", "", ' ', 0},
      /* 6 */ {record_bytes(5, "SYS", "", "C:\\S", "S", '7', 0), 5, "C:\\S", "S", ' ', 0},    // a digit
      /* 7 */ {record_bytes(6, "SIX", "", "C:\\6", "6", 'q', 0xFFFF), 2, "C:\\6", "6", 'Q', 1},
      /* 8 */ {record_bytes(7, "SEVEN", "", "C:\\7", "7", 'Z', 0), 3, "", "", ' ', 0},
      /* 9 */ {record_bytes(2, "ZED", "", "C:\\Z", "Z", 'Z', 0), 2, "C:\\Z", "Z", 'Z', 0},     // 8 took no letter
      /* 10 */ {record_bytes(9, "NINE", "", "C:\\9", "9", ' ', 1), 9, "C:\\9", "9", ' ', 0},      // kind kept
      /* 11 */ {record_bytes(-1, "MINUS", "", "C:\\M", "M", 'M', 1), 3, "", "", ' ', 0},
      /* 12 */ {record_bytes(1, "KANA", "", "c:\\ヂ", "ヂ", ' ', 0), 1, "C:\\ヂ", "ヂ", ' ', 0},
      /* 13 */ {record_bytes(2, "LEAD", "", "C:\\L", "L", '\x8b', 0), 2, "C:\\L", "L", ' ', 0},
      /* 14 */ {record_bytes(13, "THIRTEEN", "", "C:\\D", "D", 'A', 0), 13, "C:\\D", "D", ' ', 0},  // A was marked before
  };
  std::string table;
  for (const Case& c : cases) table += c.input;
  table += std::string(96 * (100 - cases.size()), '\0');
  std::string shortcut_map(26, '0');
  shortcut_map[0] = '1';                                                // the map is not cleared first

  const AppTable loaded = decode_table_file(table, defined_devices, shortcut_map);
  EXPECT_EQ(std::memcmp(&loaded[0], &BLANK_RECORD[0], 96), 0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const AppRecord& r = loaded[i + 1];
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    EXPECT_EQ(r.launch_kind, c.kind);
    EXPECT_EQ(field_text(r.directory, 30), sjis::pad(c.directory, 30));
    EXPECT_EQ(field_text(r.extension, 3), sjis::pad(c.extension, 3));
    EXPECT_EQ(r.shortcut, c.shortcut);
    EXPECT_EQ(r.device_selection, c.devices);
    if (c.kind != 0) {
      EXPECT_EQ(field_text(r.name, 32), c.input.substr(2, 32));   // names pass unchanged
    }
  }
  EXPECT_EQ(std::memcmp(&loaded[1], &BLANK_RECORD[0], 96), 0);
  EXPECT_EQ(shortcut_map, "10000000001000001000000001");

  // Encoded again, the ZOL launches of kinds 9 and 13 keep their kind.
  const std::string saved = encode_table_file(loaded);
  EXPECT_EQ(saved.substr(9 * 96, 2), std::string("\x09\x00", 2));
  EXPECT_EQ(saved.substr(13 * 96, 2), std::string("\x0d\x00", 2));
  EXPECT_EQ(saved.substr(13 * 96 + 2, 91), cases[13].input.substr(2, 91));   // name to extension
}

TEST(TableFormat, ShortAndLongFilesDecodeAsFarAsTheyGo) {
  std::string table = record_bytes(2, "ONE", "", "C:\\1", "1", 'A', 0) + record_bytes(2, "TWO", "", "C:\\2", "2", 'B', 0);
  table += record_bytes(2, "PART", "", "C:\\3", "3", 'C', 0).substr(0, 50);   // a partial third record
  std::string map(26, '0');
  const AppTable short_one = decode_table_file(table, 0, map);
  EXPECT_EQ(short_one[2].launch_kind, 2);
  EXPECT_EQ(short_one[3].launch_kind, 0);
  EXPECT_EQ(short_one[100].launch_kind, 0);
  EXPECT_EQ(map.substr(0, 3), "110");
  EXPECT_FALSE(is_whole_table_file(table));

  std::string longer = blank_table();
  longer.replace(99 * 96, 96, record_bytes(3, "LAST", "", "", "", ' ', 0));
  const std::string long_one = longer + std::string(5000, '\x01');
  EXPECT_EQ(decode_table_file(long_one, 0, map)[100].launch_kind, 3);
  EXPECT_FALSE(is_whole_table_file(long_one));
  EXPECT_TRUE(is_whole_table_file(longer));
  EXPECT_EQ(decode_table_file("", 0, map)[1].launch_kind, 0);   // an empty file: 100 empty entries
}

}  // namespace
}  // namespace zolt
