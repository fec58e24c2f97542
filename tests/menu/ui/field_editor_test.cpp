// The field editor: key scripts against the field as shown while editing
// (cells, colour, cursor offset and shape) and after the ending key (the
// returned text, the key, the field shown plainly), the width conversions of
// the restricted modes, and the stop on a field that does not fit its row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/menu_fixture.h"
#include "menu/model/menu_state.h"
#include "menu/ui/field_editor.h"
#include "menu/ui/keys.h"
#include "menu/ui/width_conversion.h"
#include "platform/headless.h"
#include "platform/input_method.h"

namespace zolt {
namespace {

constexpr int ROW = 5;
constexpr int COL = 10;

struct Case {
  const char* what;
  std::string text;
  int width;
  std::vector<std::string> keys;   // typed before the field is looked at
  std::string shown;               // the field's width bytes while editing
  int offset;                      // the cursor's offset in the field
  bool insert_shape;               // scan lines 13-15, else 0-15
  std::string end_key;
  std::string result;
  int mode = 0;
};

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {
      {"empty field", "", 30, {}, std::string(30, ' '), 0, true, KEY_RETURN, ""},
      {"text cut to the width", "ABCDEFG", 4, {}, "ABCD", 0, true, KEY_RETURN, "ABCD"},
      {"cut inside a double-byte character", "ABアイ", 3, {}, "AB ", 0, true, KEY_ESC, "AB"},
      {"double-byte character into a width-1 field", "", 1, {"ア"}, " ", 0, true, KEY_RETURN, ""},
      {"double-byte character at the last column", "ABC", 4, {KEY_HELP, "ア"}, "ABC ", 3, true, KEY_RETURN, "ABC"},
      {"insert at the first column of a full field", "ABCD", 4, {"X"}, "XABC", 1, true, KEY_RETURN, "XABC"},
      {"insert of a double-byte character pushes two out", "ABCD", 4, {"ア"}, "アAB", 2, true, KEY_DOWN, "アAB"},
      {"overwrite at the first column of a full field", "ABCD", 4, {KEY_INS, "X"}, "XBCD", 1, false, KEY_UP, "XBCD"},
      {"overwrite of a half-width by a full-width character", "ABCD", 4, {KEY_INS, "ア"}, "アBC", 2, false,
       KEY_RETURN, "アBC"},
      {"overwrite of a full-width by a half-width character", "アBC", 5, {KEY_INS, "X"}, "XBC  ", 1, false,
       KEY_RETURN, "XBC"},
      {"INS twice is insert again", "AB", 4, {KEY_INS, KEY_INS, "X"}, "XAB ", 1, true, KEY_RETURN, "XAB"},
      {"BS on the first character deletes it", "ABC", 5, {KEY_BS}, "BC   ", 0, true, KEY_RETURN, "BC"},
      {"BS deletes the character left of the cursor", "ABC", 5, {KEY_RIGHT, KEY_BS}, "BC   ", 0, true, KEY_RETURN,
       "BC"},
      {"BS after a double-byte character", "アB", 5, {KEY_RIGHT, KEY_BS}, "B    ", 0, true, KEY_RETURN, "B"},
      {"DEL under the cursor", "AアC", 5, {KEY_RIGHT, KEY_DEL}, "AC   ", 1, true, KEY_ROLL_UP, "AC"},
      {"HELP on two letters", "AB", 30, {KEY_HELP}, "AB" + std::string(28, ' '), 2, true, KEY_RETURN, "AB"},
      {"HELP on a full field", "ABCD", 4, {KEY_HELP}, "ABCD", 3, true, KEY_RETURN, "ABCD"},
      {"HELP on a full field ending in a double-byte character", "ABアイ", 6, {KEY_HELP}, "ABアイ", 4, true,
       KEY_RETURN, "ABアイ"},
      {"HOME CLR", "ABC", 5, {KEY_HELP, KEY_HOME_CLR}, "ABC  ", 0, true, KEY_RETURN, "ABC"},
      {"RIGHT on the last character stays", "AB", 3, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "AB ", 2, true,
       KEY_RETURN, "AB"},
      {"RIGHT onto a last double-byte character stays on it", "Aア", 3, {KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, "Aア", 1,
       true, KEY_RETURN, "Aア"},
      {"LEFT at 0 stays", "AB", 3, {KEY_LEFT}, "AB ", 0, true, KEY_RETURN, "AB"},
      {"LEFT steps over a double-byte character", "アイ", 5, {KEY_HELP, KEY_LEFT}, "アイ ", 2, true, KEY_RETURN,
       "アイ"},
      {"trailing full-width blanks removed", "AB　　", 8, {}, "AB　　  ", 0, true, KEY_RETURN, "AB"},
      {"blanks inside kept", "A　B　", 8, {}, "A　B　  ", 0, true, KEY_RETURN, "A　B"},
      {"a character ending in 81h before 40h is no blank", "A＝@", 5, {}, "A＝@ ", 0, true, KEY_RETURN, "A＝@"},
      {"control codes, TAB, function keys, broken codes ignored", "AB", 4,
       {KEY_TAB, KEY_F1, "\x01", "\x0a", std::string(1, '\x81'), "A\x81"}, "AB  ", 0, true, KEY_ROLL_DOWN, "AB"},
      {"ESC returns the edited text", "", 6, {"a", "b"}, "ab    ", 2, true, KEY_ESC, "ab"},
      {"full width: typed characters converted", "", 8, {"A", "ｶ", "ﾞ", " "}, "Ａカ゛　", 6, true, KEY_RETURN,
       "Ａカ゛", 1},
      {"full width: a character without a counterpart refused", "", 4, {"\x7f", "ア"}, "ア  ", 2, true, KEY_RETURN,
       "ア", 2},
      {"half width: converted, voiced kana split, hiragana refused", "", 6, {"Ａ", "ガ", "あ", "1"}, "Aｶﾞ1  ", 4,
       true, KEY_RETURN, "Aｶﾞ1", -1},
  };
  return all;
}

// One field at row ROW, column COL of a fresh menu world, the rest of its row
// full of "#".
class FieldWorld {
 public:
  explicit FieldWorld(const Case& c) : c_(c) {
    world.front.set_idle_limit_ms(1000);
    Screen& screen = world.host->screen;
    screen.locate(ROW, 1);
    screen.print(std::string(80, '#'));
    screen.set_text_colour(5);
    screen.locate(ROW, COL);
    world.push_keys(c.keys);
  }
  std::string edit() { return edit_field(*world.state, c_.text, c_.width, key, c_.mode); }
  std::string field() const { return world.row_text(ROW).substr(COL - 1, static_cast<std::size_t>(c_.width)); }
  void expect_field(const std::string& shown, int colour) const {
    EXPECT_EQ(field(), shown);
    for (int col = COL; col < COL + c_.width; ++col) {
      EXPECT_EQ(world.text_colour_at(ROW, col), colour) << "column " << col;
    }
    const Screen& screen = world.host->screen;
    EXPECT_EQ(screen.cell(ROW, COL - 1).byte, '#');
    EXPECT_EQ(screen.cell(ROW, COL + c_.width).byte, '#');
  }

  test::MenuWorld world;
  std::string key;

 private:
  const Case& c_;
};

TEST(FieldEditor, KeyScripts) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    {
      // While editing: the script runs out and the editor waits for a key.
      FieldWorld f(c);
      EXPECT_THROW(f.edit(), HeadlessStall);
      f.expect_field(c.shown, 3);
      const Screen& screen = f.world.host->screen;
      EXPECT_TRUE(screen.cursor_shown());
      EXPECT_EQ(screen.cursor_row(), ROW);
      EXPECT_EQ(screen.cursor_col() - COL, c.offset);
      EXPECT_EQ(screen.cursor_first_line(), c.insert_shape ? 13 : 0);
      EXPECT_EQ(screen.cursor_last_line(), 15);
    }
    {
      // The ending key: the text without trailing blanks, the key, the field
      // shown whole in colour 7, the cursor hidden.
      Case ended = c;
      ended.keys.push_back(c.end_key);
      FieldWorld f(ended);
      EXPECT_EQ(f.edit(), c.result);
      EXPECT_EQ(f.key, c.end_key);
      f.expect_field(c.shown, 7);
      EXPECT_FALSE(f.world.host->screen.cursor_shown());
      EXPECT_EQ(f.world.host->screen.text_colour(), 7);
      EXPECT_EQ(f.world.front.keys_left(), 0u);
    }
  }
}

// Pasted text goes into the field as typed, and nothing in it ends the field
// or moves the cursor (the terminal drops a paste's controls already; the
// field refuses them too). Outside a field a paste is no key at all.
TEST(FieldEditor, PastedTextIsTypedAndNothingPastedEndsTheField) {
  Case c{"paste", "", 10, {}, "", 0, true, KEY_RETURN, ""};
  FieldWorld f(c);
  for (const std::string& k : {std::string("a"), std::string("ア"), KEY_RETURN, KEY_ESC, KEY_DOWN, KEY_BS,
                               std::string("\x01"), std::string("b")})
    f.world.front.push_event(KeyEvent{k, 0, 0, true});
  f.world.front.push_key(KEY_RETURN);
  EXPECT_EQ(f.edit(), "aアb");
  EXPECT_EQ(f.key, KEY_RETURN);
  EXPECT_FALSE(f.world.host->accept_pasted_text(false));   // given back as it was

  // Outside a field: read_key passes over pasted text to the next key.
  f.world.front.push_event(KeyEvent{KEY_RETURN, 0, 0, true});
  f.world.front.push_event(KeyEvent{"x", 0, 0, true});
  f.world.front.push_key(KEY_ESC);
  EXPECT_EQ(read_key(*f.world.state), KEY_ESC);
  EXPECT_FALSE(f.world.host->key_was_pasted());
}

// A field that would end in column 80 or beyond stops the program before
// anything is drawn; one that ends in column 79 is fine.
TEST(FieldEditorDeathTest, FieldBeyondTheRowStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto edit_at = [](int col, int width) {
    test::MenuWorld world;
    world.push_key(KEY_RETURN);
    world.host->screen.locate(3, col);
    std::string key;
    edit_field(*world.state, "", width, key);
  };
  EXPECT_EXIT(edit_at(51, 30), ::testing::ExitedWithCode(5), "programming error.*width 30 at row 3, column 51");
  EXPECT_EXIT(edit_at(10, 0), ::testing::ExitedWithCode(5), "programming error");
  edit_at(50, 30);
  edit_at(79, 1);
}

TEST(WidthConversion, BothWaysAndTheVoicedKana) {
  const struct {
    std::string half, full;
  } pairs[] = {{" ", "　"}, {"A", "Ａ"}, {"z", "ｚ"}, {"0", "０"}, {"\\", "￥"}, {"~", "￣"}, {"\"", "”"},
               {"-", "－"}, {"｡", "。"}, {"ｦ", "ヲ"}, {"ｱ", "ア"}, {"ﾝ", "ン"}, {"ｰ", "ー"}, {"ﾞ", "゛"}, {"ﾟ", "゜"}};
  for (const auto& p : pairs) {
    EXPECT_EQ(to_full_width(p.half), p.full) << p.half;
    EXPECT_EQ(to_half_width(p.full), p.half) << p.half;
  }
  // Every printable ASCII character and half-width katakana has a
  // double-byte counterpart that comes back to it.
  for (int b = 0x20; b <= 0xDF; ++b) {
    if (b > 0x7E && b < 0xA1) continue;
    const std::string half(1, static_cast<char>(b));
    const std::string full = to_full_width(half);
    ASSERT_EQ(full.size(), 2u) << b;
    EXPECT_EQ(to_half_width(full), half) << b;
  }
  EXPECT_EQ(to_half_width("ガ"), "ｶﾞ");
  EXPECT_EQ(to_half_width("ヴ"), "ｳﾞ");
  EXPECT_EQ(to_half_width("ポ"), "ﾎﾟ");
  EXPECT_EQ(to_half_width("＼"), "\\");
  // No counterpart: unchanged.
  for (const std::string& k : std::vector<std::string>{"あ", "ヵ", "漢", "ab", "\x01", std::string("\0\x48", 2)}) {
    EXPECT_EQ(to_half_width(k), k);
    EXPECT_EQ(to_full_width(k), k);
  }
}

TEST(InputMethod, DevicesAndTheSwitch) {
  test::MenuWorld world;
  world.write_file("FILE.TXT", "x");
  world.make_dir("FOLDER");
  const Dos& dos = *world.dos;
  EXPECT_TRUE(device_exists(dos, "NUL"));
  EXPECT_TRUE(device_exists(dos, "CON"));
  EXPECT_TRUE(device_exists(dos, "C:\\file.txt"));
  EXPECT_FALSE(device_exists(dos, "C:\\FOLDER"));
  EXPECT_FALSE(device_exists(dos, "C:\\MISSING"));
  EXPECT_FALSE(device_exists(dos, "Q:\\X"));
  EXPECT_EQ(set_input_method(dos, "on"), InputMethodInterface::none);
  // A name that opens stands for the interface; ATOK is looked for first.
  world.write_file("MS$KANJI", "");
  EXPECT_EQ(set_input_method(dos, "OFF"), InputMethodInterface::ms_kanji);
  world.write_file("ATOKF%%%", "");
  EXPECT_EQ(set_input_method(dos, "On"), InputMethodInterface::atok);
  EXPECT_EQ(set_input_method(dos, "MAYBE"), InputMethodInterface::none);
}

}  // namespace
}  // namespace zolt
