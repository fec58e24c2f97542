// The shortcut key list: which records are listed under which letter, and
// the window with its 26 rows.
#include "menu/screens/info/shortcut_list.h"

#include <gtest/gtest.h>

#include <string>

#include "menu/model/data_files.h"
#include "menu/screen_recorder.h"
#include "menu/ui/keys.h"

namespace zolt {
namespace {

class ShortcutList : public ::testing::Test {
 protected:
  test::RecordedMenu menu;
  void entry(int n, int kind, const std::string& name, char letter) {
    AppRecord& r = menu.state.table[static_cast<std::size_t>(n)];
    r.launch_kind = static_cast<std::int16_t>(kind);
    set_field(r.name, sizeof r.name, name);
    r.shortcut = letter;
  }
  void taken(const std::string& letters) {
    for (char c : letters) menu.state.shortcut_map[static_cast<std::size_t>(c - 'A')] = '1';
  }
  std::string blanks = std::string(32, ' ');
};

TEST_F(ShortcutList, ListsTheLastLaunchableRecordOfEachTakenLetter) {
  const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456";
  entry(1, 2, "  BATCH  ", 'B');
  entry(2, 3, "TITLE", 'D');       // a dummy title
  entry(3, 0, "EMPTY", 'E');       // an empty entry
  entry(4, 1, "ZOL", 'Z');
  entry(5, 5, "OTHER", 'O');
  entry(6, 2, "UNMARKED", 'U');    // its letter is "0" in the map
  entry(7, 2, name32 + "789", 'L');
  entry(8, 2, "FIRST", 'k');       // lower case counts as K
  entry(9, 2, "SECOND", 'K');      // and a later record replaces it
  entry(10, 2, "日本語の名前", 'J');
  entry(11, 2, "NOT A LETTER", '1');
  taken("BDEZOLKJ");
  const auto entries = shortcut_entries(menu.state);
  const auto at = [&](char c) { return entries[static_cast<std::size_t>(c - 'A')]; };
  EXPECT_EQ(at('B'), "BATCH" + std::string(27, ' '));
  EXPECT_EQ(at('D'), blanks);
  EXPECT_EQ(at('E'), blanks);
  EXPECT_EQ(at('Z'), "ZOL" + std::string(29, ' '));
  EXPECT_EQ(at('O'), "OTHER" + std::string(27, ' '));
  EXPECT_EQ(at('U'), blanks);
  EXPECT_EQ(at('L'), name32);
  EXPECT_EQ(at('K'), "SECOND" + std::string(26, ' '));
  EXPECT_EQ(at('J'), "日本語の名前" + std::string(20, ' '));
  EXPECT_EQ(at('A'), blanks);
  for (const std::string& e : entries) EXPECT_EQ(e.size(), 32u);
}

TEST_F(ShortcutList, WindowShowsAllLettersUntilAKey) {
  const std::string name32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ123456";
  entry(1, 2, name32, 'M');
  entry(2, 2, name32, 'Z');
  taken("MZ");
  menu.front.inner.push_key("q");   // typed ahead: discarded
  menu.key(KEY_RETURN);
  show_shortcut_list(menu.state);
  ASSERT_EQ(menu.front.at_key.size(), 2u);
  const Screen& shown = menu.shown(1);
  EXPECT_EQ(sjis::to_utf8(shown.row_text(6).substr(3, 26)), test::u8s(u8"☆ショートカットキーの確認"));
  EXPECT_EQ(shown.cell(6, 4).colour, menu.state.colours.colour_title);
  for (int d = 0; d <= 12; ++d) {
    const std::string row = shown.row_text(8 + d);
    const std::string left = d == 12 ? name32 : blanks;
    const std::string right = d == 12 ? name32 : blanks;
    EXPECT_EQ(row.substr(5, 34), std::string(1, static_cast<char>('A' + d)) + ":" + left) << d;
    EXPECT_EQ(row.substr(41, 34), std::string(1, static_cast<char>('N' + d)) + ":" + right) << d;
    EXPECT_EQ(shown.cell(8 + d, 6).colour, 7);
  }
  // The names end at columns 39 and 75.
  EXPECT_EQ(shown.row_text(20)[38], '6');
  EXPECT_EQ(shown.row_text(20)[74], '6');
  EXPECT_EQ(shown.pixel(0, 8 * 4 - 14, 16 * 6 - 25), WINDOW_FILL);
  // Afterwards the window's text is blank and no key is left.
  for (int row = 6; row <= 20; ++row)
    EXPECT_EQ(menu.host.screen.row_text(row).substr(3, 74), std::string(74, ' ')) << row;
  EXPECT_EQ(menu.front.inner.keys_left(), 0u);
}

}  // namespace
}  // namespace zolt
