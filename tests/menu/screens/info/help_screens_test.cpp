// The help window: its frame texts, the four pages turned cyclically with
// the arrows, each page blanking the last, and only three keys that count.
#include "menu/screens/info/help_screens.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/screen_recorder.h"
#include "menu/ui/keys.h"
#include "platform/sjis.h"

namespace zolt {
namespace {

using test::u8s;

class Help : public ::testing::Test {
 protected:
  test::RecordedMenu menu;
  // The heading shown (row 9 from column 17) when key i was taken.
  std::string heading(std::size_t i) { return sjis::to_utf8(sjis::trim(menu.shown(i).row_text(9).substr(16, 48))); }
  std::string line(std::size_t i, int row) { return sjis::to_utf8(sjis::trim(menu.shown(i).row_text(row).substr(16, 49))); }
};

TEST_F(Help, ArrowsTurnThePagesRoundAndOtherKeysAreIgnored) {
  const std::vector<std::string> keys = {KEY_LEFT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RETURN, " ", KEY_UP, KEY_ESC};
  for (const std::string& k : keys) menu.key(k);
  show_help(menu.state);
  const std::string page1 = u8s(u8"< 起動部門 >"), page2 = u8s(u8"< 設定部門 >"), page3 = u8s(u8"< 確認部門 >"),
                    page4 = u8s(u8"< 著作権・注意 >");
  const std::vector<std::string> shown = {page1, page4, page1, page2, page3, page3, page3, page3};
  ASSERT_EQ(menu.front.at_key.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(heading(i), shown[i]) << i;
  EXPECT_EQ(line(0, 15), u8s(u8"スクリーンセーバの起動　／"));
  EXPECT_EQ(line(1, 11), u8s(u8"ＺＯＬＴの著作権はＺＯＬＴの作者たちにあります。"));
  EXPECT_EQ(line(3, 20), u8s(u8"順番入れ替え設定　　　　スペース"));
  EXPECT_EQ(line(4, 20), "");   // page 3 ends at row 14: nothing of page 2 is left
  EXPECT_EQ(line(4, 14), u8s(u8"ＺＯＬＴ終了確認　　　　ＥＳＣ"));
  EXPECT_EQ(line(4, 15), "");
  EXPECT_EQ(menu.shown(0).cell(9, 17).colour, menu.state.colours.colour_emphasis);
  EXPECT_EQ(menu.shown(0).cell(11, 17).colour, 7);
}

TEST_F(Help, FrameTextsAndClosing) {
  set_colour_scheme(menu.state, 0);
  menu.key(KEY_ESC);
  show_help(menu.state);
  const Screen& shown = menu.shown(0);
  EXPECT_EQ(sjis::to_utf8(shown.row_text(6).substr(14, 20)), u8s(u8"☆ＺＯＬＴヘルプ画面"));
  EXPECT_EQ(shown.cell(6, 15).colour, menu.state.colours.colour_title);
  EXPECT_EQ(sjis::to_utf8(shown.row_text(22).substr(37, 28)), u8s(u8"[←→]:画面切替 / [ESC]:終了"));
  EXPECT_EQ(shown.cell(22, 38).colour, menu.state.colours.colour_guide);
  EXPECT_EQ(shown.pixel(0, 8 * 15 - 14, 16 * 6 - 25), WINDOW_FILL);
  for (int row = 6; row <= 22; ++row)
    EXPECT_EQ(menu.host.screen.row_text(row).substr(14, 51), std::string(51, ' ')) << row;
  EXPECT_EQ(menu.host.screen.text_colour(), 7);

  // Opened again, it starts on page 1.
  menu.key(KEY_RIGHT);
  menu.key(KEY_ESC);
  show_help(menu.state);
  menu.key(KEY_ESC);
  show_help(menu.state);
  EXPECT_EQ(heading(3), u8s(u8"< 起動部門 >"));
}

}  // namespace
}  // namespace zolt
