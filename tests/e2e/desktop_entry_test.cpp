// The desktop menu entry and its icon (share/): a valid desktop entry that
// starts the launcher in the window, and the icon it names, a PNG of its
// folder's size.
#include <gtest/gtest.h>

#include <string>

#include "e2e/tmux_harness.h"
#include "e2e/x_harness.h"

namespace zolt::e2e {
namespace {

TEST(DesktopEntry, IsValidAndStartsTheLauncherInTheWindow) {
  const std::string entry = source_dir() + "/share/applications/zolt.desktop";
  const Ran checked = run_program({"desktop-file-validate", entry});
  EXPECT_EQ(checked.status, 0) << checked.out;
  const std::string text = read_file(entry).value_or("");
  EXPECT_NE(text.find("\nExec=env ZOLT_DISPLAY=window ZOLT306\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nTerminal=false\n"), std::string::npos);
  EXPECT_NE(text.find("\nIcon=zolt\n"), std::string::npos);
  // The window program's X class, so that a desktop matches its window.
  EXPECT_NE(text.find("\nStartupWMClass=zolt-window\n"), std::string::npos);
}

TEST(DesktopEntry, TheIconIsAPngOf256Dots) {
  const std::string png = read_file(source_dir() + "/share/icons/hicolor/256x256/apps/zolt.png").value_or("");
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  const auto be32 = [&png](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(png[at])) << 24 |
           static_cast<unsigned>(static_cast<unsigned char>(png[at + 1])) << 16 |
           static_cast<unsigned>(static_cast<unsigned char>(png[at + 2])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(png[at + 3]));
  };
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 256u);
  EXPECT_EQ(be32(20), 256u);
}

}  // namespace
}  // namespace zolt::e2e
