// The settings dialogs through the real programs: the environment settings
// take Japanese typed as UTF-8 and write it to ZOLT_SYS.CFG in Shift-JIS,
// with pasted control characters and escape sequences kept out; the screen
// mode settings change the cursor bar's colour at once; a bracketed paste
// types its text into a field and confirms nothing, and a paste outside a
// field is no key.
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

const std::string TITLE = utf8(u8"ＺＯＬＴ <<Version 3.06>>");
const std::string QUESTION = utf8(u8"ＺＯＬＴを終了してもいいですか？");
const std::string ENVIRONMENT = utf8(u8"ＺＯＬＴ環境設定");
const std::string SCREEN_MODE = utf8(u8"画面モード設定");

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + separator.size();
  }
  return parts;
}

// The background SGR parameters in effect at the first occurrence of text
// in a row of `capture-pane -e` output ("" = the default background).
std::string background_at(const std::string& row, const std::string& text) {
  const std::size_t target = row.find(text);
  if (target == std::string::npos) return "?";
  std::string bg;
  for (std::size_t i = row.find("\x1b["); i < target; i = row.find("\x1b[", i + 1)) {
    const std::size_t end = row.find('m', i);
    if (end == std::string::npos || end > target) break;
    const std::vector<std::string> params = split(row.substr(i + 2, end - i - 2), ";");
    for (std::size_t k = 0; k < params.size(); ++k) {
      const std::string& p = params[k];
      if (p.empty() || p == "0" || p == "49") {
        bg.clear();
      } else if (p == "48") {
        const std::size_t take = k + 1 < params.size() && params[k + 1] == "2" ? 4 : 2;
        bg = p;
        for (std::size_t t = 0; t < take && k + 1 < params.size(); ++t) bg += ";" + params[++k];
      } else if (p == "38") {
        k += k + 1 < params.size() && params[k + 1] == "2" ? 4 : 2;
      } else if (p.size() == 2 && p[0] == '4') {
        bg = p;
      }
    }
  }
  return bg;
}

bool process_ended(int pid, int timeout_ms = 15000) {
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    const std::optional<std::string> stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    const std::size_t close = stat->rfind(')');
    if (close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'Z') return true;
    usleep(50 * 1000);
  }
  return false;
}

class SettingsThroughTheLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    drives_ = make_demo_drives(dir_.path());
    ASSERT_FALSE(drives_.empty()) << "make_demo failed";
    settings_path_ = dir_.path() + "/c/ZOLT/ZOLT_SYS.CFG";
    ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
    ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
    ASSERT_TRUE(tmux_.wait_stable(300, 5000));
  }

  void press(const std::string& key, int times = 1) {
    for (int i = 0; i < times; ++i) tmux_.send_key(key);
    tmux_.wait_stable(300, 5000);
  }
  std::string escaped_row(int row) {
    const std::vector<std::string> rows = split(tmux_.screen_escaped(), "\n");
    return row - 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
  }
  std::string screen_row(int row) {
    const std::vector<std::string> rows = tmux_.screen_lines();
    return row - 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
  }
  // ESC, then RETURN in the exit confirmation; the launcher ends.
  void quit() {
    tmux_.send_key("Escape");
    ASSERT_TRUE(tmux_.wait_for(QUESTION)) << tmux_.diagnostics();
    const int launcher = tmux_.pane_pid();
    ASSERT_GT(launcher, 0);
    tmux_.send_key("Enter");
    ASSERT_TRUE(process_ended(launcher)) << tmux_.diagnostics();
  }
  std::vector<std::string> settings_lines() { return split(read_file(settings_path_).value_or(""), "\r\n"); }

  TempDir dir_;
  std::string drives_;
  std::string settings_path_;
  TmuxHarness tmux_;
};

TEST_F(SettingsThroughTheLauncher, EnvironmentSettingsWriteTheWorkEditorInShiftJis) {
  press("Tab");
  ASSERT_TRUE(tmux_.wait_for(ENVIRONMENT)) << tmux_.diagnostics();
  // Item 1: the demo's editor removed, Japanese typed through the terminal.
  press("End");
  press("BSpace", 12);
  tmux_.send_text(utf8(u8"秀丸エディタ"));
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"作業用ｴﾃﾞｨﾀｰ>秀丸エディタ"))) << tmux_.diagnostics();
  // Item 2: a pasted escape sequence and control characters do not reach the
  // field; the screen stays whole.
  press("Down");
  press("End");
  press("BSpace", 12);
  tmux_.send_bytes("A\x1b[31mB\x01\x07\x0b" "C");
  tmux_.wait_stable(300, 5000);
  // Item 3: longer than its 30 columns.
  press("Down");
  press("End");
  press("BSpace", 30);
  tmux_.send_text(std::string(40, 'f'));
  tmux_.wait_stable(300, 5000);
  const std::string item2 = utf8(u8"ｺﾝﾌｨｸﾞｴﾃﾞｨﾀｰ|ABC");
  const std::string row10 = screen_row(10);
  // Blanks follow the field's text up to the window's frame.
  EXPECT_NE(row10.find(item2 + std::string(20, ' ')), std::string::npos) << tmux_.diagnostics();
  EXPECT_NE(screen_row(12).find(utf8(u8"ファイル操作>") + std::string(30, 'f') + " "), std::string::npos)
      << tmux_.diagnostics();
  EXPECT_EQ(screen_row(12).find(std::string(31, 'f')), std::string::npos);
  // UP from item 3 to item 1 and round to item 7, where RETURN confirms.
  press("Up", 3);
  press("Enter");
  ASSERT_TRUE(tmux_.wait_gone(ENVIRONMENT)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE));
  quit();

  const std::vector<std::string> lines = settings_lines();
  ASSERT_GE(lines.size(), 37u);
  EXPECT_EQ(lines[0], "秀丸エディタ");   // a Shift-JIS literal in this build
  EXPECT_EQ(lines[1], "ABC");
  EXPECT_EQ(lines[2], std::string(30, 'f'));
}

TEST_F(SettingsThroughTheLauncher, APasteWithReturnsIsTypedIntoTheFieldAndConfirmsNothing) {
  // Outside a field a paste is no key: "4" and RETURN leave the bar on row 1.
  const std::string bar = background_at(escaped_row(6), utf8(u8"１"));
  const std::string plain = background_at(escaped_row(12), utf8(u8"４"));
  ASSERT_TRUE(tmux_.tmux({"set-buffer", "-b", "p", "4\r"}));
  ASSERT_TRUE(tmux_.tmux({"paste-buffer", "-p", "-b", "p"}));
  tmux_.wait_stable(300, 5000);
  EXPECT_EQ(background_at(escaped_row(6), utf8(u8"１")), bar) << tmux_.screen_escaped();
  EXPECT_EQ(background_at(escaped_row(12), utf8(u8"４")), plain) << tmux_.screen_escaped();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();

  press("Tab");
  ASSERT_TRUE(tmux_.wait_for(ENVIRONMENT)) << tmux_.diagnostics();
  press("End");
  press("BSpace", 12);
  // CR and LF end nothing, TAB and ESC are dropped: the field holds the text
  // and the dialog stays on its first item.
  ASSERT_TRUE(tmux_.tmux({"set-buffer", "-b", "p", "nano\r\n-w\t\x1b[B"}));
  ASSERT_TRUE(tmux_.tmux({"paste-buffer", "-p", "-b", "p"}));
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"作業用ｴﾃﾞｨﾀｰ>nano-w[B"))) << tmux_.diagnostics();
  EXPECT_NE(screen_row(10).find(utf8(u8"ｺﾝﾌｨｸﾞｴﾃﾞｨﾀｰ|vi")), std::string::npos) << tmux_.diagnostics();
  // UP round to item 7, where RETURN confirms.
  press("Up");
  press("Enter");
  ASSERT_TRUE(tmux_.wait_gone(ENVIRONMENT)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE));
  quit();
  const std::vector<std::string> lines = settings_lines();
  ASSERT_GE(lines.size(), 37u);
  EXPECT_EQ(lines[0], "nano-w[B");
  EXPECT_EQ(lines[1], "vi");
}

TEST_F(SettingsThroughTheLauncher, ScreenModeChangesTheCursorBarAtOnce) {
  const std::string digit = utf8(u8"１");
  const std::string bar_before = background_at(escaped_row(6), digit);
  const std::string plain = background_at(escaped_row(8), utf8(u8"２"));
  ASSERT_NE(bar_before, plain) << tmux_.screen_escaped();

  tmux_.send_key("S-BSpace");
  ASSERT_TRUE(tmux_.wait_for(SCREEN_MODE)) << tmux_.diagnostics();
  press("Down");
  press("Delete", 2);
  tmux_.send_text("99");   // 99 is taken modulo 16: colour 3
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"選択ｳｨﾝﾄﾞｳ>99"))) << tmux_.diagnostics();
  press("Enter");
  ASSERT_TRUE(tmux_.wait_gone(SCREEN_MODE)) << tmux_.diagnostics();
  tmux_.wait_stable(300, 5000);
  const std::string bar_after = background_at(escaped_row(6), digit);
  EXPECT_NE(bar_after, bar_before) << tmux_.screen_escaped();
  EXPECT_NE(bar_after, plain);
  EXPECT_EQ(background_at(escaped_row(8), utf8(u8"２")), plain);
  // The settings file was written at once, before quitting.
  std::vector<std::string> lines = settings_lines();
  ASSERT_GE(lines.size(), 37u);
  EXPECT_EQ(lines[35], " 3 ");
  // The bar keeps its new colour as it moves.
  press("Down");
  EXPECT_EQ(background_at(escaped_row(8), utf8(u8"２")), bar_after) << tmux_.screen_escaped();
  quit();
}

}  // namespace
}  // namespace zolt::e2e
