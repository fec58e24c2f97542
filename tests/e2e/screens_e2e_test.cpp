// The saver and the start-up-file viewer through the real programs in tmux:
// "/" starts the saver, whose lines the terminal shows, and a key ends it
// with the menu back as it was; SHIFT+RETURN shows a demo entry's files.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_harness.h"
#include "tools/process_runner.h"

namespace zolt::e2e {
namespace {

const std::string TITLE = utf8(u8"ＺＯＬＴ <<Version 3.06>>");

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find('\n', start);
    lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return lines;
}

// True when the text holds a block or Braille character (U+2580-259F,
// U+2800-28FF): the marks the terminal shows for lines on the graphic plane.
bool shows_marks(const std::string& text) {
  for (std::size_t i = 0; i + 2 < text.size(); ++i) {
    const auto b0 = static_cast<unsigned char>(text[i]), b1 = static_cast<unsigned char>(text[i + 1]),
               b2 = static_cast<unsigned char>(text[i + 2]);
    if (b0 == 0xE2 && ((b1 == 0x96 && b2 >= 0x80 && b2 <= 0x9F) || (b1 >= 0xA0 && b1 <= 0xA3))) return true;
  }
  return false;
}

class ScreensThroughTheLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    drives_ = make_demo_drives(dir_.path());
    ASSERT_FALSE(drives_.empty()) << "make_demo failed";
    ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
    ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
    ASSERT_TRUE(tmux_.wait_stable(300, 5000));
  }

  // The screen with its colours, the running clock's digits masked.
  std::vector<std::string> menu_screen() {
    std::vector<std::string> rows = split_lines(tmux_.screen_escaped());
    const std::string clock_row = split_lines(tmux_.screen()).at(3);
    if (rows.size() > 3) rows[3] = clock_row;
    for (char& c : rows[3])
      if (c >= '0' && c <= '9') c = '#';
    return rows;
  }

  TempDir dir_;
  std::string drives_;
  TmuxHarness tmux_;
};

TEST_F(ScreensThroughTheLauncher, SlashStartsTheSaverAndAKeyBringsTheMenuBackAsItWas) {
  const std::vector<std::string> before = menu_screen();
  ASSERT_TRUE(tmux_.send_key("/"));
  ASSERT_TRUE(tmux_.wait_gone(TITLE)) << tmux_.diagnostics();
  // The moving lines are visible.
  bool visible = false;
  for (int i = 0; i < 50 && !visible; ++i) {
    visible = shows_marks(tmux_.screen());
    if (!visible) tmux_.wait_stable(20, 100);
  }
  EXPECT_TRUE(visible) << tmux_.diagnostics();
  // The key that ends the saver ("2" would move the cursor bar) is discarded.
  ASSERT_TRUE(tmux_.send_key("2"));
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_stable(300, 5000));
  EXPECT_EQ(menu_screen(), before) << tmux_.diagnostics();
}

TEST_F(ScreensThroughTheLauncher, ShiftReturnShowsTheBatchEntrysStartUpFiles) {
  ASSERT_TRUE(tmux_.send_key("S-Enter"));
  ASSERT_TRUE(tmux_.wait_for("[FileName:AUTOEXEC.CLK]")) << tmux_.diagnostics();
  const std::string autoexec = tmux_.screen();
  EXPECT_NE(autoexec.find("C:\\APPS\\CLOCK\\AUTOEXEC.CLK"), std::string::npos) << autoexec;
  EXPECT_NE(autoexec.find(utf8(u8"ECHO 日付と時刻を表示します。")), std::string::npos) << autoexec;
  EXPECT_NE(autoexec.find(std::string(80, '-')), std::string::npos) << autoexec;

  ASSERT_TRUE(tmux_.send_key("Enter"));
  ASSERT_TRUE(tmux_.wait_for("[FileName:CONFIG.CLK  ]")) << tmux_.diagnostics();
  EXPECT_NE(tmux_.screen().find("BUFFERS=20"), std::string::npos) << tmux_.diagnostics();

  ASSERT_TRUE(tmux_.send_key("Escape"));
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.screen().find("[FileName:"), std::string::npos);
}

// The keys that wake the saver, through the real menu program with keys
// from a script in real time (the none front end): "/", a wait, RETURN
// RETURN 10 ms apart never launches the selected entry (the demo's clock
// batch: the hand-over batch would be written and the menu would end). The
// same RETURN without the saver does launch it, so the test can tell.
TEST(SaverWake, ReturnTwice10MsApartNeverLaunches) {
  const struct {
    const char* what;
    std::string keys;
    bool launches;
  } cases[] = {
      {"the saver woken by RETURN RETURN 10 ms apart", "/\nWAIT:1000\nRETURN\nWAIT:10\nRETURN\n", false},
      {"the saver woken by RETURN RETURN RETURN 10 ms apart",
       "/\nWAIT:1000\nRETURN\nWAIT:10\nRETURN\nWAIT:10\nRETURN\n", false},
      {"RETURN without the saver", "RETURN\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string drives = make_demo_drives(dir.path());
    ASSERT_FALSE(drives.empty()) << "make_demo failed";
    // Unless it launched, the menu is left with ESC, RETURN.
    ASSERT_TRUE(write_file(dir.path() + "/keys.txt", "WAIT:500\n" + c.keys + "WAIT:800\nESC\nWAIT:300\nRETURN\n"));
    const test::Outcome run = test::run_process(
        bin_dir() + "/ZOLT_EXE.EXE", {"C", "C:\\ZOLT"},
        {{"ZOLT_DRIVES", drives}, {"ZOLT_DISPLAY", "none"}, {"ZOLT_KEYS", dir.path() + "/keys.txt"}},
        dir.path() + "/c", "", 60);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(file_exists(dir.path() + "/c/ZOLT_BAT.BAT"), c.launches);
  }
}

// The device editor on a definition file that is a symbolic link out of the
// drive, through the real menu with a real host program as the work editor
// (touch, which makes the file it is given): no stray host file named after
// the DOS path appears, and the file outside is not touched.
TEST(EditorOnALinkOut, MakesNoStrayFile) {
  TempDir dir;
  const std::string drives = make_demo_drives(dir.path());
  ASSERT_FALSE(drives.empty()) << "make_demo failed";
  const std::string c = dir.path() + "/c";
  ASSERT_TRUE(write_file(dir.path() + "/outside.cfg", "DEVICE=X.SYS\r\n"));
  ASSERT_EQ(::symlink((dir.path() + "/outside.cfg").c_str(), (c + "/ZOLT/ZOLT_DEV.C03").c_str()), 0);
  // The work editor (the settings' first line) becomes touch.
  std::string settings = read_file(c + "/ZOLT/ZOLT_SYS.CFG").value_or("");
  settings.replace(0, settings.find("\r\n"), "touch");
  ASSERT_TRUE(write_file(c + "/ZOLT/ZOLT_SYS.CFG", settings));
  // ROLL UP opens the device screen; slot 3 is named, RETURN starts the
  // editor; a key for the message; ESC twice and RETURN leave.
  ASSERT_TRUE(write_file(dir.path() + "/keys.txt",
                         "WAIT:500\nROLL_UP\nWAIT:200\nDOWN\nDOWN\nRETURN\nTEXT:SOUND\nRETURN\nWAIT:300\nx\n"
                         "WAIT:300\nESC\nWAIT:300\nESC\nWAIT:300\nRETURN\n"));
  const test::Outcome run = test::run_process(
      bin_dir() + "/ZOLT_EXE.EXE", {"C", "C:\\ZOLT"},
      {{"ZOLT_DRIVES", drives}, {"ZOLT_DISPLAY", "none"}, {"ZOLT_KEYS", dir.path() + "/keys.txt"}}, c, "", 60);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::vector<std::string> stray;
  for (const auto& e : std::filesystem::directory_iterator(c)) {
    if (e.path().filename().string().find("ZOLT_DEV") != std::string::npos) stray.push_back(e.path().filename());
  }
  EXPECT_TRUE(stray.empty()) << stray.front();
  EXPECT_EQ(read_file(dir.path() + "/outside.cfg").value_or(""), "DEVICE=X.SYS\r\n");
  struct stat st {};
  EXPECT_EQ(::lstat((c + "/ZOLT/ZOLT_DEV.C03").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link itself stays";
}

}  // namespace
}  // namespace zolt::e2e
