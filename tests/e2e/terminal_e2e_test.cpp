// The terminal front end through tmux with the real programs: the demo's
// first screen, the terminal given back on every way out, suspend and
// resume, a terminal too small, and console text outside the full screen.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <string>
#include <vector>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

namespace fs = std::filesystem;

const std::string TITLE = utf8(u8"ＺＯＬＴ <<Version 3.06>>");
const std::string CONFIRM_EXIT = utf8(u8"ＺＯＬＴを終了してもいいですか？");

class TerminalThroughTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    drives_ = make_demo_drives(dir_.path());
    ASSERT_FALSE(drives_.empty()) << "make_demo failed";
    c_ = dir_.path() + "/c";
  }

  // The launcher started from an interactive shell in the pane, as a user
  // starts it.
  void start_from_shell() {
    ASSERT_TRUE(tmux_.start_shell({{"ZOLT_DRIVES", drives_}}, c_)) << tmux_.diagnostics();
    tmux_.type_line(bin_dir() + "/ZOLT306 'C:\\ZOLT'");
    ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
    EXPECT_EQ(tmux_.pane_format("#{alternate_on}"), "1");
  }

  // The shell works as before: the line typed is echoed and run on RETURN
  // (cooked mode, CR to LF), the main screen is back, the cursor shows.
  void expect_terminal_usable() { expect_terminal_usable(tmux_); }
  void expect_terminal_usable(TmuxHarness& tmux) {
    const std::string modes = dir_.path() + "/stty.txt";
    tmux.type_line("stty -a >" + modes + "; echo usable-$((40+2))");
    ASSERT_TRUE(tmux.wait_for("usable-42")) << tmux.diagnostics();
    EXPECT_EQ(tmux.pane_format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.pane_format("#{cursor_flag}"), "1");
    std::string stty = " " + read_file(modes).value_or("") + " ";
    for (char& c : stty)
      if (c == '\n') c = ' ';
    for (const char* on : {" icanon ", " echo ", " icrnl ", " isig "})
      EXPECT_NE(stty.find(on), std::string::npos) << on << " is off:" << stty;
  }

  TempDir dir_;
  std::string drives_, c_;
  TmuxHarness tmux_;
};

TEST_F(TerminalThroughTmux, DemoStartsAndShowsItsFirstScreen) {
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.pane_format("#{alternate_on}"), "1");
  EXPECT_TRUE(tmux_.wait_for(utf8(u8"日付と時刻を表示する"))) << tmux_.diagnostics();
  // tmux draws ― one column wide: the blank after each keeps the line in
  // place.
  EXPECT_NE(tmux_.screen().find(utf8(u8"― ― 　ＺＯＬで再起動する例　― ―")), std::string::npos)
      << tmux_.diagnostics();
  // The background comes from the graphic page (the main screen's is not
  // the terminal's default).
  EXPECT_NE(tmux_.screen_escaped().find("\x1b[48;5;"), std::string::npos);
}

TEST_F(TerminalThroughTmux, ShiftWithADigitSelectsAPageAndAltStandsForShift) {
  const std::string first_entry = utf8(u8"日付と時刻を表示する");
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(first_entry)) << tmux_.diagnostics();
  tmux_.send_key("S-2");   // reported as CSI 50;2u: the digit with SHIFT
  ASSERT_TRUE(tmux_.wait_gone(first_entry)) << "page 2 (empty) not shown\n" << tmux_.diagnostics();
  tmux_.send_key("M-1");   // Alt+1, the alternative for terminals without the reports
  ASSERT_TRUE(tmux_.wait_for(first_entry)) << "page 1 not shown again\n" << tmux_.diagnostics();
  tmux_.send_bytes("\x1b" "2");   // Alt+2 as a legacy terminal sends it
  ASSERT_TRUE(tmux_.wait_gone(first_entry)) << tmux_.diagnostics();
}

TEST_F(TerminalThroughTmux, TerminalIsUsableAgainAfterTheMenuEnds) {
  start_from_shell();
  tmux_.send_key("Escape");
  ASSERT_TRUE(tmux_.wait_for(CONFIRM_EXIT)) << tmux_.diagnostics();
  tmux_.send_key("Enter");
  ASSERT_TRUE(tmux_.wait_gone(TITLE)) << tmux_.diagnostics();
  expect_terminal_usable();
}

TEST_F(TerminalThroughTmux, TerminalIsUsableAgainAfterEndingSignals) {
  // As the terminal or `kill` sends them to the job: hang-up, interrupt,
  // terminate, every other signal whose default ends the program, and a
  // crash (restored on the way out, best effort).
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGSEGV, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
                  SIGPIPE}) {
    SCOPED_TRACE(std::string("signal ") + strsignal(sig));
    TmuxHarness tmux;
    ASSERT_TRUE(tmux.start_shell({{"ZOLT_DRIVES", drives_}}, c_)) << tmux.diagnostics();
    tmux.type_line(bin_dir() + "/ZOLT306 'C:\\ZOLT'");
    ASSERT_TRUE(tmux.wait_for(TITLE)) << tmux.diagnostics();
    ASSERT_TRUE(tmux.wait_stable());
    ASSERT_EQ(tmux.pane_format("#{alternate_on}"), "1");
    ASSERT_TRUE(tmux.signal_foreground(sig));
    ASSERT_TRUE(tmux.wait_gone(TITLE)) << tmux.diagnostics();
    // The job has ended once the shell holds the terminal again.
    bool back = false;
    for (int waited = 0; waited < 15000 && !back; waited += 50) {
      back = tmux.foreground_group() == tmux.pane_pid();
      if (!back) usleep(50 * 1000);
    }
    ASSERT_TRUE(back) << "the programs did not end\n" << tmux.diagnostics();
    expect_terminal_usable(tmux);
  }
}

TEST_F(TerminalThroughTmux, SuspendGivesTheTerminalBackAndResumeRepaintsTheMenu) {
  start_from_shell();
  ASSERT_TRUE(tmux_.wait_stable());
  tmux_.send_key("C-z");
  ASSERT_TRUE(tmux_.wait_gone(TITLE)) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.pane_format("#{alternate_on}"), "0");
  tmux_.type_line("fg");
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.pane_format("#{alternate_on}"), "1");
  EXPECT_TRUE(tmux_.wait_for(utf8(u8"日付と時刻を表示する"))) << tmux_.diagnostics();
  // Keys still arrive decoded after the resume.
  tmux_.send_key("Escape");
  ASSERT_TRUE(tmux_.wait_for(CONFIRM_EXIT)) << tmux_.diagnostics();
  tmux_.send_key("Enter");
  ASSERT_TRUE(tmux_.wait_gone(TITLE)) << tmux_.diagnostics();
  expect_terminal_usable();
}

TEST_F(TerminalThroughTmux, ATerminalTooSmallShowsANoticeUntilItIsLargeEnough) {
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.resize(60, 20));
  ASSERT_TRUE(tmux_.wait_for("80x25")) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.screen().find(TITLE), std::string::npos);
  ASSERT_TRUE(tmux_.resize(80, 25));
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  EXPECT_TRUE(tmux_.wait_for(utf8(u8"日付と時刻を表示する"))) << tmux_.diagnostics();
}

TEST_F(TerminalThroughTmux, ALargerTerminalShowsTheScreenCentredInItsOwnBackground) {
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"日付と時刻を表示する"))) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_stable());
  const std::vector<std::string> small = tmux_.screen_lines();
  ASSERT_TRUE(tmux_.resize(100, 31));
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_stable());
  const std::vector<std::string> large = tmux_.screen_lines();
  ASSERT_GE(large.size(), 28u) << tmux_.diagnostics();
  // Three rows above, ten columns to the left.
  for (int row = 0; row < 3; ++row) EXPECT_EQ(large[static_cast<std::size_t>(row)], "") << row;
  EXPECT_EQ(large[3], std::string(10, ' ') + small[0]) << tmux_.diagnostics();
  EXPECT_EQ(large[5], std::string(10, ' ') + small[2]) << tmux_.diagnostics();
  // The cells around take the screen's background (the main screen's grey,
  // as 256 colours here), not the terminal's own: the title's row begins
  // with them.
  const std::string title_row = tmux_.tmux({"capture-pane", "-p", "-e", "-S", "3", "-E", "3"}).value_or("");
  EXPECT_EQ(title_row.rfind("\x1b[48;5;", 0), 0u) << title_row;
}

TEST_F(TerminalThroughTmux, APaneOneRowShortForTmuxsStatusLineIsToldHowToMakeRoom) {
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  // An 80 x 25 terminal with tmux's status line on leaves the pane 80 x 24.
  ASSERT_TRUE(tmux_.resize(80, 24));
  ASSERT_TRUE(tmux_.wait_for("tmux set status off")) << tmux_.diagnostics();
  EXPECT_NE(tmux_.screen().find("80x24"), std::string::npos) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.screen().find(TITLE), std::string::npos);
  ASSERT_TRUE(tmux_.resize(80, 25));
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
}

TEST_F(TerminalThroughTmux, CtrlCAsAKeyReportEndsTheMenuAndTheLauncherFails) {
  start_from_shell();
  ASSERT_TRUE(tmux_.wait_stable());
  tmux_.send_bytes("\x1b[99;5u");   // Ctrl+C in the kitty keyboard protocol
  ASSERT_TRUE(tmux_.wait_gone(TITLE)) << tmux_.diagnostics();
  // The launcher ended with 128 + SIGINT, so "ZOLT306 && next" stops.
  tmux_.type_line("echo status-$?");
  ASSERT_TRUE(tmux_.wait_for("status-130")) << tmux_.diagnostics();
  expect_terminal_usable();
}

TEST_F(TerminalThroughTmux, CtrlZAsAKeyReportSuspendsTheMenu) {
  start_from_shell();
  ASSERT_TRUE(tmux_.wait_stable());
  tmux_.send_bytes("\x1b[122;5u");   // Ctrl+Z in the kitty keyboard protocol
  ASSERT_TRUE(tmux_.wait_gone(TITLE)) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.pane_format("#{alternate_on}"), "0");
  tmux_.type_line("fg");
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  tmux_.send_key("Escape");
  ASSERT_TRUE(tmux_.wait_for(CONFIRM_EXIT)) << tmux_.diagnostics();
  tmux_.send_key("Enter");
  ASSERT_TRUE(tmux_.wait_gone(TITLE)) << tmux_.diagnostics();
  tmux_.type_line("echo status-$?");
  ASSERT_TRUE(tmux_.wait_for("status-0")) << tmux_.diagnostics();
}

TEST_F(TerminalThroughTmux, KeysDoNothingWhileTheSizeNoticeShows) {
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.resize(60, 20));
  ASSERT_TRUE(tmux_.wait_for("80x25")) << tmux_.diagnostics();
  // Each key on its own (an ESC that another key follows at once is Alt).
  tmux_.send_key("Escape");   // would open the exit confirmation
  usleep(300 * 1000);
  tmux_.send_key("Enter");    // would quit through it
  usleep(300 * 1000);
  ASSERT_TRUE(tmux_.resize(80, 25));
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_stable());
  EXPECT_EQ(tmux_.screen().find(CONFIRM_EXIT), std::string::npos) << tmux_.diagnostics();
  EXPECT_TRUE(tmux_.running());
  // The keys work again once the menu shows.
  tmux_.send_key("Escape");
  ASSERT_TRUE(tmux_.wait_for(CONFIRM_EXIT)) << tmux_.diagnostics();
}

TEST_F(TerminalThroughTmux, AnOutsideCommandStartsOnAClearedScreen) {
  start_from_shell();
  ASSERT_TRUE(tmux_.wait_stable());
  tmux_.send_bytes("\x1b[27;2u");   // SHIFT+ESC: the command interpreter
  ASSERT_TRUE(tmux_.wait_for("C:\\>")) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.pane_format("#{alternate_on}"), "0");
  // What the shell showed before the menu is gone.
  EXPECT_EQ(tmux_.screen().find("ZOLT306"), std::string::npos) << tmux_.diagnostics();
  tmux_.type_line("EXIT");
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
}

TEST_F(TerminalThroughTmux, NamesWithControlBytesAreShownNotObeyed) {
  // A title change, a clear and a bell in a file name and a folder name.
  const std::string name = "\x1b]2;PWNED\x07\x1b[2JX.TXT";
  ASSERT_TRUE(write_file(c_ + "/" + name, "x"));
  fs::create_directories(c_ + "/D\x1b]2;PWNED\x07");
  ASSERT_TRUE(tmux_.start_shell({{"ZOLT_DRIVES", drives_}}, c_)) << tmux_.diagnostics();
  const std::string title = tmux_.pane_format("#{pane_title}");
  tmux_.type_line("echo marker-$((20+1))");
  ASSERT_TRUE(tmux_.wait_for("marker-21")) << tmux_.diagnostics();
  for (const std::string& command : {bin_dir() + "/COMMAND /C DIR", bin_dir() + "/ATTRIB",
                                     bin_dir() + "/ATTRIB '" + name + "'"}) {
    SCOPED_TRACE(command);
    tmux_.type_line(command + "; echo done-$((40+2))");
    ASSERT_TRUE(tmux_.wait_for("done-42")) << tmux_.diagnostics();
    EXPECT_NE(tmux_.screen().find("^[]2;PWNED^G^[[2JX.TXT"), std::string::npos) << tmux_.diagnostics();
    EXPECT_NE(tmux_.screen().find("marker-21"), std::string::npos) << "the screen was cleared";
    EXPECT_EQ(tmux_.pane_format("#{pane_title}"), title);
    tmux_.type_line("clear");
    ASSERT_TRUE(tmux_.wait_gone("done-42"));
    tmux_.type_line("echo marker-$((20+1))");
    ASSERT_TRUE(tmux_.wait_for("marker-21")) << tmux_.diagnostics();
  }
  // The prompt shows the current folder the same way.
  tmux_.type_line("cd \"$(printf 'D\\033]2;PWNED\\007')\" && " + bin_dir() + "/COMMAND");
  ASSERT_TRUE(tmux_.wait_for("C:\\D^[]2;PWNED^G>")) << tmux_.diagnostics();
  tmux_.type_line("EXIT");
  tmux_.type_line("echo done-$((40+3))");
  ASSERT_TRUE(tmux_.wait_for("done-43")) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.pane_format("#{pane_title}"), title);
}

TEST_F(TerminalThroughTmux, TypeThroughMorePagesTwentyFourLinesAtATime) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += "row-" + std::to_string(i) + "\r\n";
  ASSERT_TRUE(write_file(c_ + "/LONG.TXT", text));
  ASSERT_TRUE(tmux_.start_shell({{"ZOLT_DRIVES", drives_}}, c_)) << tmux_.diagnostics();
  tmux_.type_line("clear; " + bin_dir() + "/COMMAND /C 'TYPE LONG.TXT | MORE'; echo done-$((40+2))");
  ASSERT_TRUE(tmux_.wait_for("-- More --")) << tmux_.diagnostics();
  EXPECT_NE(tmux_.screen().find("row-24\n"), std::string::npos) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.screen().find("row-25"), std::string::npos) << tmux_.diagnostics();
  tmux_.send_key("Space");
  ASSERT_TRUE(tmux_.wait_for("done-42")) << tmux_.diagnostics();
  EXPECT_NE(tmux_.screen().find("row-40"), std::string::npos);
}

TEST_F(TerminalThroughTmux, FirstRunPromptIsATypedLineWithEcho) {
  // Settings files missing: the menu asks on the console before creating them.
  fs::remove(c_ + "/ZOLT/ZOLT_SYS.CFG");
  fs::remove(c_ + "/ZOLT/ZOLT_APL.CFG");
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  const std::string prompt = utf8(u8"環境ファイルを作成してもいいですか？(N/else):");
  ASSERT_TRUE(tmux_.wait_for(prompt)) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.pane_format("#{alternate_on}"), "0");
  tmux_.send_text("y");
  EXPECT_TRUE(tmux_.wait_for(prompt + "y")) << tmux_.diagnostics();   // echoed as typed
  tmux_.send_key("Enter");
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  EXPECT_TRUE(file_exists(c_ + "/ZOLT/ZOLT_SYS.CFG"));
  EXPECT_TRUE(file_exists(c_ + "/ZOLT/ZOLT_APL.CFG"));
}

}  // namespace
}  // namespace zolt::e2e
