// The command interpreter in a terminal with DOS programs: Ctrl+C at the
// prompt gives a new prompt, Ctrl+C in a batch asks "Terminate batch job
// (Y/N)?", and keys typed while a DOS program runs without a display are
// not typed into the next command line.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

class DosConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOLT_E2E_REQUIRE_TMUX();
    if (::access("/usr/bin/dosbox", X_OK) != 0) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh)";
    if (::access("/usr/bin/bwrap", X_OK) != 0) GTEST_SKIP() << "bubblewrap is not installed (scripts/deps.sh)";
    c_ = dir_.path() + "/c";
    std::filesystem::create_directories(c_);
    std::filesystem::create_directories(dir_.path() + "/tmp");
    for (const char* name : {"PROBE", "DOSTEST"}) {
      std::filesystem::copy_file(std::string(ZOLT_DOS_DIR) + "/" + name + ".COM", c_ + "/" + name + ".COM");
    }
    ASSERT_TRUE(write_file(c_ + "/T.BAT", "@ECHO OFF\r\nECHO first line\r\nPROBE K\r\nECHO next line\r\n"));
  }
  // COMMAND at its prompt, in drive C's root.
  void start() {
    ASSERT_TRUE(tmux_.start({bin_dir() + "/COMMAND"},
                            {{"ZOLT_DRIVES", "C=" + c_}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""},
                             {"TMPDIR", dir_.path() + "/tmp"}, {"ZOLT_DOS_TIMEOUT", "60"},
                             {"ZOLT_DRIVER_STATE", dir_.path() + "/drivers"}},
                            c_))
        << tmux_.diagnostics();
    ASSERT_TRUE(tmux_.wait_for("C:\\>")) << tmux_.diagnostics();
  }
  // Waits until the DOS program has had time to start in its emulator.
  void let_the_emulator_start() { ::usleep(2500 * 1000); }
  bool shows_line(const std::string& line) {
    for (const std::string& l : tmux_.screen_lines()) {
      if (l == line) return true;
    }
    return false;
  }

  TempDir dir_;
  std::string c_;
  TmuxHarness tmux_;
};

TEST_F(DosConsole, CtrlCAtThePromptGivesANewPrompt) {
  start();
  tmux_.send_text("ECHO never");
  tmux_.send_key("C-c");
  ASSERT_TRUE(tmux_.wait_for("ECHO never^C\nC:\\>")) << tmux_.diagnostics();
  tmux_.type_line("ECHO after the new prompt");
  ASSERT_TRUE(tmux_.wait_for("\nafter the new prompt")) << tmux_.diagnostics();
  EXPECT_FALSE(shows_line("never")) << tmux_.diagnostics();

  // A DOS program that waits for ever: Ctrl+C ends it, not the interpreter.
  tmux_.type_line("PROBE K");
  let_the_emulator_start();
  tmux_.send_key("C-c");
  ASSERT_TRUE(tmux_.wait_for("PROBE: ended by Ctrl+C\n\nC:\\>")) << tmux_.diagnostics();
  tmux_.type_line("ECHO still here");
  ASSERT_TRUE(tmux_.wait_for("\nstill here")) << tmux_.diagnostics();
  EXPECT_TRUE(tmux_.running());
}

TEST_F(DosConsole, CtrlCInABatchAsksWhetherToEndIt) {
  start();
  tmux_.type_line("T");
  ASSERT_TRUE(tmux_.wait_for("first line")) << tmux_.diagnostics();
  let_the_emulator_start();
  tmux_.send_key("C-c");
  ASSERT_TRUE(tmux_.wait_for("Terminate batch job (Y/N)?")) << tmux_.diagnostics();
  tmux_.send_key("x");   // not an answer
  ::usleep(300 * 1000);   // a key of its own, not the rest of this one
  tmux_.send_key("n");
  ASSERT_TRUE(tmux_.wait_for("next line")) << tmux_.diagnostics();
  EXPECT_TRUE(shows_line("Terminate batch job (Y/N)? N")) << tmux_.diagnostics();

  tmux_.type_line("CLS");
  ASSERT_TRUE(tmux_.wait_gone("next line")) << tmux_.diagnostics();
  tmux_.type_line("T");
  ASSERT_TRUE(tmux_.wait_for("first line")) << tmux_.diagnostics();
  let_the_emulator_start();
  tmux_.send_key("C-c");
  ASSERT_TRUE(tmux_.wait_for("Terminate batch job (Y/N)?")) << tmux_.diagnostics();
  tmux_.send_key("y");
  ASSERT_TRUE(tmux_.wait_for("(Y/N)? Y\n\nC:\\>")) << tmux_.diagnostics();
  tmux_.type_line("ECHO back at the prompt");
  ASSERT_TRUE(tmux_.wait_for("\nback at the prompt")) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.screen().find("next line"), std::string::npos) << tmux_.diagnostics();
}

TEST_F(DosConsole, KeysTypedWhileAHeadlessProgramRunsAreDiscarded) {
  start();
  tmux_.type_line("DOSTEST W");
  let_the_emulator_start();   // the program waits some seconds more
  tmux_.send_text("typed ahead");
  ASSERT_TRUE(tmux_.wait_for("waited")) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_stable()) << tmux_.diagnostics();
  tmux_.type_line("ECHO clean");
  ASSERT_TRUE(tmux_.wait_for("\nclean")) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.screen().find("Bad command"), std::string::npos) << tmux_.diagnostics();
}

}  // namespace
}  // namespace zolt::e2e
