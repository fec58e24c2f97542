// The harness itself: a private server with the settings the other e2e tests
// rely on (80 x 25, no status line, extended key reports, UTF-8).
#include <gtest/gtest.h>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

TEST(TmuxHarness, RunsACommandInAnEightyByTwentyFivePaneAndReportsItsStatus) {
  ZOLT_E2E_REQUIRE_TMUX();
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start({"sh", "-c", "printf '\\342\\230\\206 ready %s\\n' \"$MARK\"; read x; exit 3"},
                         {{"MARK", "m1"}}))
      << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_for(utf8(u8"☆ ready m1"))) << tmux.diagnostics();
  EXPECT_EQ(tmux.pane_format("#{pane_width}x#{pane_height}"), "80x25");
  EXPECT_EQ(tmux.screen_lines().size(), 25u);
  EXPECT_TRUE(tmux.running());
  tmux.send_key("Enter");
  EXPECT_EQ(tmux.wait_exit(), 3);
}

TEST(TmuxHarness, DeliversModifiedKeysAsExtendedReports) {
  ZOLT_E2E_REQUIRE_TMUX();
  TmuxHarness tmux;
  // A program that asks for raw bytes and prints them as hex.
  ASSERT_TRUE(tmux.start({"sh", "-c", "stty raw -echo; printf 'go\\n'; dd bs=1 count=6 2>/dev/null | od -An -tx1; "
                                      "stty sane; sleep 30"}))
      << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_for("go")) << tmux.diagnostics();
  tmux.send_key("S-Tab");   // CSI 9;2u: six bytes
  EXPECT_TRUE(tmux.wait_for("1b 5b 39 3b 32 75")) << tmux.diagnostics();
}

TEST(TmuxHarness, ShellSeesTypedLines) {
  ZOLT_E2E_REQUIRE_TMUX();
  TmuxHarness tmux;
  ASSERT_TRUE(tmux.start_shell()) << tmux.diagnostics();
  tmux.type_line("echo $((6*7))x");
  EXPECT_TRUE(tmux.wait_for("42x")) << tmux.diagnostics();
}

}  // namespace
}  // namespace zolt::e2e
