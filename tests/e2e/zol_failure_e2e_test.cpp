// A ZOL that fails, through tmux: its own message and the menu's note stay
// on the terminal until a key, then the menu comes back.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

TEST(ZolFailureThroughTmux, ItsMessageStaysUntilAKeyIsPressed) {
  ZOLT_E2E_REQUIRE_TMUX();
  TempDir dir;
  const std::string drives = make_demo_drives(dir.path());
  ASSERT_FALSE(drives.empty()) << "make_demo failed";
  TmuxHarness tmux;
  // ZOL_BOOT names a program that is not there: ZOL says so and fails.
  ASSERT_TRUE(tmux.start_zolt(drives, {"C:\\ZOLT"}, {{"ZOL_BOOT", dir.path() + "/no-such-boot"}}))
      << tmux.diagnostics();
  const std::string title = utf8(u8"ＺＯＬＴ <<Version 3.06>>");
  ASSERT_TRUE(tmux.wait_for(title)) << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_stable());
  tmux.send_key("F3");   // boot drive C through ZOL
  ASSERT_TRUE(tmux.wait_for("Cannot execute ZOL_BOOT")) << tmux.diagnostics();
  ASSERT_TRUE(tmux.wait_for("Hit Any Key.")) << tmux.diagnostics();
  // Nothing redraws the menu over it meanwhile.
  ASSERT_TRUE(tmux.wait_stable(800));
  EXPECT_NE(tmux.screen().find("Cannot execute ZOL_BOOT"), std::string::npos) << tmux.diagnostics();
  EXPECT_EQ(tmux.screen().find(title), std::string::npos);
  tmux.send_key("Space");
  EXPECT_TRUE(tmux.wait_for(title)) << tmux.diagnostics();
}

}  // namespace
}  // namespace zolt::e2e
