// Real runs of DOS programs: DOSBox without a display, in its sandbox,
// through the real COMMAND. The test programs (tests/tools/dos_runner/dos,
// assembled by the build) are copied onto drive D; the temporary folder of
// the runs is the tree's own, so that what a run leaves there is seen.
#pragma once

#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tools/tools_fixture.h"

namespace zolt::test {

// What bubblewrap says when it cannot make its sandbox on this machine; ""
// when it can. Looked at once.
inline const std::string& sandbox_trouble() {
  static const std::string trouble = [] {
    TempTree probe;
    Outcome r = run_process("/usr/bin/bwrap", {"--unshare-all", "--ro-bind", "/", "/", "--", "/usr/bin/true"}, {},
                            probe.root);
    return r.status == 0 ? std::string() : "bubblewrap cannot make its sandbox here: " + r.err;
  }();
  return trouble;
}

class DosRuns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/bin/dosbox", X_OK) != 0) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh)";
    if (::access("/usr/bin/bwrap", X_OK) != 0) GTEST_SKIP() << "bubblewrap is not installed (scripts/deps.sh)";
    if (!sandbox_trouble().empty()) GTEST_SKIP() << sandbox_trouble();
    drives.tree.copy_program(std::string(ZOLT_DOS_DIR) + "/HELLO.COM", "d/WORK/HELLO.COM");
    for (const char* name : {"PROBE", "ESCAPE", "TSR", "FINDTSR", "DOSTEST"}) {
      drives.tree.copy_program(std::string(ZOLT_DOS_DIR) + "/" + name + ".COM", std::string("d/BIN/") + name + ".COM");
    }
    drives.tree.mkdir("tmp");
    drives.cwd = "d/WORK";
    drives.extra = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"ZOLT_DOS_RUNNER", ""}, {"ZOLT_DOS_TIMEOUT", "60"},
                    {"ZOLT_DOS_SANDBOX", ""}, {"ZOLT_DOS_DEVLOAD", ""}, {"ZOLT_DOS_KEEP", ""},
                    {"HOME", drives.tree.path("home")}, {"TMPDIR", drives.tree.path("tmp")},
                    {"ZOLT_DOS_PATH", "D:\\BIN"}};
  }
  // The work folders the runs left in the tree's temporary folder.
  bool work_folders_left() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(drives.tree.path("tmp"), ec)) {
      if (e.path().filename().string().rfind("zolt-dos-", 0) == 0) return true;
    }
    return false;
  }
  ToolDrives drives;
};

}  // namespace zolt::test
