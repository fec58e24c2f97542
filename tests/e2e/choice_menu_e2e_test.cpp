// A batch menu made with CHOICE, as users wrote them for DOS 6, run by the
// real COMMAND in tmux: keys from the terminal, one at a time, and the
// default that /T takes when no key comes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

TEST(ChoiceMenuThroughTmux, KeysPickEntriesAndTheTimeoutTakesTheDefault) {
  ZOLT_E2E_REQUIRE_TMUX();
  TempDir dir;
  const std::string c = dir.path() + "/c";
  std::filesystem::create_directories(c);
  ASSERT_TRUE(write_file(c + "/MENU.BAT",
                         "@ECHO OFF\r\n:MENU\r\nECHO 1. First\r\nECHO 2. Second\r\nECHO Q. Quit\r\n"
                         "CHOICE /C:12Q /N Select:\r\nIF ERRORLEVEL 3 GOTO END\r\nIF ERRORLEVEL 2 GOTO TWO\r\n"
                         "ECHO one chosen>>C:\\LOG.TXT\r\nGOTO MENU\r\n:TWO\r\nECHO two chosen>>C:\\LOG.TXT\r\n"
                         "GOTO MENU\r\n:END\r\nCHOICE /T:N,1 Really\r\nIF ERRORLEVEL 2 ECHO stays by default\r\n"));
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({bin_dir() + "/COMMAND", "/C", "MENU.BAT"}, {{"ZOLT_DRIVES", "C=" + c}}, c))
      << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_for("Select:")) << tmux.diagnostics();
  tmux.send_key("x");   // not in the list: the bell, and CHOICE still waits
  tmux.send_key("2");
  ASSERT_TRUE(tmux.wait_for("Select:2")) << tmux.diagnostics();
  tmux.send_key("1");
  ASSERT_TRUE(tmux.wait_for("Select:1")) << tmux.diagnostics();
  tmux.send_key("q");   // letters in either case
  ASSERT_TRUE(tmux.wait_for("Select:Q")) << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_for("Really[Y,N]?N", 5000)) << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_for("stays by default")) << tmux.diagnostics();
  EXPECT_EQ(tmux.wait_exit(), 0);
  EXPECT_EQ(read_file(c + "/LOG.TXT").value_or(""), "two chosen\r\none chosen\r\n");
  // The key was taken alone: nothing of it reached the next prompt.
  EXPECT_EQ(tmux.screen().find("Select:x"), std::string::npos) << tmux.diagnostics();
}

}  // namespace
}  // namespace zolt::e2e
