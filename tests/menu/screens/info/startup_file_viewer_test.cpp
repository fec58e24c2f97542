// The start-up-file viewer: loading into the line store (missing and empty
// files, long lines, the 1000-line limit), scrolling and its limits, the
// status line, the help window and leaving.
#include "menu/screens/info/startup_file_viewer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "menu/model/data_files.h"
#include "menu/screen_recorder.h"
#include "menu/ui/keys.h"
#include "menu/ui/shift_state.h"
#include "platform/sjis.h"

namespace zolt {
namespace {

using test::u8s;
constexpr std::uint8_t SHIFT = key_state::shift;

std::string numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) {
    char line[16];
    std::snprintf(line, sizeof line, "L%04d\r\n", i);
    text += line;
  }
  return text;
}

class Viewer : public ::testing::Test {
 protected:
  test::RecordedMenu menu;
  AppRecord record;

  void SetUp() override {
    record.launch_kind = 2;
    set_field(record.name, sizeof record.name, "APP");
    set_field(record.directory, sizeof record.directory, "C:\\APP");
    set_field(record.extension, sizeof record.extension, "BAT");
    menu.world.make_dir("APP");
  }
  void autoexec(const std::string& bytes) { menu.world.write_file("APP/AUTOEXEC.BAT", bytes); }
  void config(const std::string& bytes) { menu.world.write_file("APP/CONFIG.BAT", bytes); }
  viewer::LineStore load(const std::string& bytes) {
    autoexec(bytes);
    viewer::LineStore store;
    viewer::load_file(menu.state, "C:\\APP\\AUTOEXEC.BAT", store);
    return store;
  }
  void run() { view_startup_files(menu.state, record); }
  // Row 1's number and rows 2 on, as shown when key i was taken.
  std::string status(std::size_t i) { return menu.row_utf8(i, 1); }
  std::string row(std::size_t i, int r) { return menu.row_utf8(i, r); }
  static std::string padded(const std::string& utf8) {
    return utf8 + std::string(80 - sjis::from_utf8(utf8)->size(), ' ');
  }
};

TEST_F(Viewer, StatusLineHoldsTheNameInTwelveColumnsAndTheTopLineNumber) {
  const struct { std::string name; int top; std::u8string text; } cases[] = {
      {"AUTOEXEC.BAT", -1, u8"[FileName:AUTOEXEC.BAT] [    0行目] [ﾘﾀｰﾝ:次へ進む / ESC:ｷｬﾝｾﾙ終了 / HELP:説明]"},
      {"CONFIG.BAT", 0, u8"[FileName:CONFIG.BAT  ] [    0行目] [ﾘﾀｰﾝ:次へ進む / ESC:ｷｬﾝｾﾙ終了 / HELP:説明]"},
      {"AUTOEXEC.LONGER", 977, u8"[FileName:AUTOEXEC.LON] [  977行目] [ﾘﾀｰﾝ:次へ進む / ESC:ｷｬﾝｾﾙ終了 / HELP:説明]"},
  };
  for (const auto& c : cases) {
    const std::string line = viewer::status_line(c.name, c.top);
    EXPECT_EQ(sjis::to_utf8(line), u8s(c.text));
    EXPECT_EQ(line.size(), 79u);
  }
}

TEST_F(Viewer, LoadingStoresTrimmedLinesSplitAfterEightyBytes) {
  const std::string a80(80, 'A'), b80(80, 'B'), c40(40, 'C');
  viewer::LineStore store = load(a80 + b80 + c40 + "   \r\n" + "X　 　\r\n\r\nlast");
  EXPECT_EQ(store.at(-1), "C:\\APP\\AUTOEXEC.BAT");
  EXPECT_EQ(store.at(0), std::string(80, '-'));
  EXPECT_EQ(store.at(1), a80);
  EXPECT_EQ(store.at(2), b80);
  EXPECT_EQ(store.at(3), c40);
  EXPECT_EQ(store.at(4), "X");
  EXPECT_EQ(store.at(5), "");
  EXPECT_EQ(store.at(6), "last");
  EXPECT_EQ(store.at(7), "");
  EXPECT_EQ(store.last_top, 7 - 23);

  // A double-byte character is never cut: the piece ends before it. A
  // second byte 81h before "@" is no full-width blank.
  store = load(std::string(79, 'A') + "あB\n" + "X\x8a\x81@\n");
  EXPECT_EQ(store.at(1), std::string(79, 'A'));
  EXPECT_EQ(store.at(2), "あB");
  EXPECT_EQ(store.at(3), "X\x8a\x81@");

  // Reading stops at the end-of-file mark.
  store = load("one\r\ntwo\x1athree\r\n");
  EXPECT_EQ(store.at(2), "two");
  EXPECT_EQ(store.at(3), "");
}

TEST_F(Viewer, LoadingStopsAtLineOneThousand) {
  viewer::LineStore store = load(numbered_lines(1, 1005));
  EXPECT_EQ(store.at(1000), "L1000");
  EXPECT_EQ(store.last_top, 978);
  // A long line at the end is cut off with the store.
  store = load(numbered_lines(1, 999) + std::string(400, 'Z') + "\r\nL1001\r\n");
  EXPECT_EQ(store.at(999), "L0999");
  EXPECT_EQ(store.at(1000), std::string(80, 'Z'));
  EXPECT_EQ(store.last_top, 978);
  // A file that is one huge line fills the store without being read whole.
  store = load(std::string(2'000'000, 'Q'));
  EXPECT_EQ(store.at(1000), std::string(80, 'Q'));
}

TEST_F(Viewer, MissingAndEmptyFiles) {
  // AUTOEXEC empty, CONFIG missing; SHIFT+HOME CLR on each leaves the top.
  autoexec("");
  menu.key(KEY_HOME_CLR, SHIFT);
  menu.key(KEY_RETURN);
  menu.key(KEY_HOME_CLR, SHIFT);
  menu.key(KEY_RETURN);
  run();
  EXPECT_EQ(menu.clicks(), 2);
  EXPECT_EQ(row(1, 2), padded("C:\\APP\\AUTOEXEC.BAT"));
  EXPECT_EQ(row(1, 3), std::string(80, '-'));
  EXPECT_EQ(status(1).substr(0, 30), "[FileName:AUTOEXEC.BAT] [    0");
  EXPECT_EQ(row(3, 2), padded(u8s(u8"C:\\APP\\CONFIG.BATが見つかりません。")));
  EXPECT_EQ(row(3, 3), std::string(80, '-'));
  for (int r = 4; r <= 24; ++r) EXPECT_EQ(row(3, r), std::string(80, ' ')) << r;
  EXPECT_EQ(status(3).substr(0, 24), "[FileName:CONFIG.BAT  ] ");
  // The viewer's background below row 1, and the screen cleared at the end.
  EXPECT_EQ(menu.shown(3).pixel(0, 100, 17), menu.state.colours.colour_viewer_back);
  EXPECT_EQ(menu.shown(3).pixel(0, 100, 16), 0);
  EXPECT_EQ(menu.host.screen.pixel(0, 100, 200), 0);
  EXPECT_EQ(menu.host.screen.row_text(2), std::string(80, ' '));
}

TEST_F(Viewer, ScrollingStaysBetweenMinusOneAndNineHundredSeventySeven) {
  autoexec(numbered_lines(1, 1200));
  config("C1\r\n");
  const struct { std::string key; std::uint8_t state; int top; } steps[] = {
      {KEY_DOWN, 0, 0},  {KEY_DOWN, 0, 1},       {KEY_UP, SHIFT, -1},     {KEY_ROLL_UP, SHIFT, 2},
      {KEY_ROLL_DOWN, 0, 1}, {KEY_HOME_CLR, SHIFT, 977}, {KEY_DOWN, SHIFT, 977}, {KEY_DOWN, 0, 977},
      {KEY_UP, 0, 976},  {"x", 0, 976},          {KEY_HOME_CLR, 0, -1},   {KEY_UP, 0, -1},
  };
  for (const auto& s : steps) menu.key(s.key, s.state);
  menu.key(KEY_RETURN);
  menu.key(KEY_DOWN);
  menu.key(KEY_ESC);
  run();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    // The screen when the next key was taken shows the step's top line.
    const int top = steps[i].top;
    char number[16];
    std::snprintf(number, sizeof number, "%5d", top < 0 ? 0 : top);
    EXPECT_EQ(status(i + 1).substr(25, 5), number);
    if (top >= 1) {
      char line[16];
      std::snprintf(line, sizeof line, "L%04d", top);
      EXPECT_EQ(row(i + 1, 2).substr(0, 5), line);
    } else {
      EXPECT_EQ(row(i + 1, 2).substr(0, 3), top == -1 ? "C:\\" : "---");
    }
  }
  EXPECT_EQ(row(8, 24).substr(0, 5), "L0999");   // the lowest line at the limit
  // RETURN went on to CONFIG, starting from the top again.
  const std::size_t config_first = std::size(steps) + 1;
  EXPECT_EQ(row(config_first, 2), padded("C:\\APP\\CONFIG.BAT"));
  EXPECT_EQ(row(config_first + 1, 2), std::string(80, '-'));
  EXPECT_EQ(row(config_first + 1, 3), padded("C1"));
}

TEST_F(Viewer, EscOnTheFirstFileEndsWithoutTheSecond) {
  autoexec("A1\r\n");
  config("C1\r\n");
  menu.key(KEY_ESC);
  run();
  EXPECT_EQ(menu.front.at_key.size(), 1u);
  EXPECT_EQ(menu.clicks(), 1);
  EXPECT_EQ(menu.front.inner.keys_left(), 0u);
  EXPECT_EQ(menu.host.screen.row_text(1), std::string(80, ' '));
}

TEST_F(Viewer, HelpWindowHasItsOwnTitleColourAndConsumesOneKey) {
  set_colour_scheme(menu.state, 1);   // monochrome: colour_title is 7
  autoexec("A1\r\n");
  menu.key(KEY_HELP);
  menu.key(KEY_ESC);   // closes the help window only
  menu.key(KEY_DOWN);
  menu.key(KEY_ESC);
  run();
  const Screen& help = menu.shown(1);
  EXPECT_EQ(sjis::to_utf8(help.row_text(8).substr(19, 24)), u8s(u8"☆専用ビューアヘルプ画面"));
  EXPECT_EQ(help.cell(8, 20).colour, 2);
  EXPECT_EQ(sjis::to_utf8(help.row_text(14).substr(21, 34)), u8s(u8"・終末ジャンプ　：SHIFT + HOME CLR"));
  EXPECT_EQ(help.pixel(0, 8 * 20 - 14, 16 * 8 - 25), WINDOW_FILL);
  EXPECT_EQ(menu.clicks(), 2);
  // Closed: the text blanked, the background filled again, the file shown.
  const Screen& after = menu.shown(2);
  EXPECT_EQ(after.row_text(8).substr(18, 43), std::string(43, ' '));
  EXPECT_EQ(after.pixel(0, 8 * 20 - 14, 16 * 8 - 25), menu.state.colours.colour_viewer_back);
  EXPECT_EQ(after.pixel(0, 8 * 20 - 15, 16 * 8 - 26), menu.state.colours.colour_viewer_back);
  EXPECT_EQ(sjis::to_utf8(after.row_text(2)), padded("C:\\APP\\AUTOEXEC.BAT"));
  EXPECT_EQ(sjis::to_utf8(menu.shown(3).row_text(2)), std::string(80, '-'));
}

}  // namespace
}  // namespace zolt
