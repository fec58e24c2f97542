// Registering an application through the real terminal, as a new user does
// it in the demo: INS on an empty entry, the form filled in, the start-up
// file question answered with RETURN (the work editor writes the AUTOEXEC
// file), the record found in ZOLT_APL.CFG, and the new entry launched.
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

namespace fs = std::filesystem;

const std::string TITLE = utf8(u8"ＺＯＬＴ <<Version 3.06>>");

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool wait_for_file(const std::string& host_path, int timeout_ms = 15000) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (file_exists(host_path)) return true;
    usleep(50 * 1000);
  }
  return false;
}

class RegistrationThroughTheTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    drives_ = make_demo_drives(dir_.path());
    ASSERT_FALSE(drives_.empty()) << "make_demo failed";
    c_ = dir_.path() + "/c";
  }
  void key(const std::string& name) {
    ASSERT_TRUE(tmux_.send_key(name));
    tmux_.wait_stable(300);
  }
  void text(const std::string& utf8_text) {
    ASSERT_TRUE(tmux_.send_text(utf8_text));
    tmux_.wait_stable(300);
  }

  TempDir dir_;
  std::string drives_, c_;
  TmuxHarness tmux_;
};

TEST_F(RegistrationThroughTheTerminal, InsRegistersAnEntryThatThenLaunches) {
  // The work editor: a host program that records its arguments and writes
  // the AUTOEXEC file it is opened on, as a user would in an editor.
  const std::string log = dir_.path() + "/editor.log";
  fs::create_directories(c_ + "/TOOLS");
  fs::create_directories(c_ + "/MYAPP");
  ASSERT_TRUE(write_file(c_ + "/TOOLS/RECEDIT",
                         "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"$EDITOR_LOG\"\n"
                         "printf 'ECHO ran>C:\\\\MYAPP.TXT\\r\\n' >\"$1\"\n"));
  fs::permissions(c_ + "/TOOLS/RECEDIT", fs::perms::owner_all);
  std::vector<std::string> settings = lines_of(read_file(c_ + "/ZOLT/ZOLT_SYS.CFG").value_or(""));
  ASSERT_EQ(settings.size(), 37u);
  settings[0] = "C:\\TOOLS\\RECEDIT\r";   // workEditor
  std::string joined;
  for (const std::string& line : settings) joined += line + "\n";
  ASSERT_TRUE(write_file(c_ + "/ZOLT/ZOLT_SYS.CFG", joined));

  ASSERT_TRUE(tmux_.start({bin_dir() + "/ZOLT306", "C:\\ZOLT"}, {{"ZOLT_DRIVES", drives_}, {"EDITOR_LOG", log}},
                          c_))
      << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  tmux_.wait_stable(400);

  key("8");   // page 1, row 8: empty in the demo
  key("IC");  // Insert
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"アプリケーションの登録"))) << tmux_.diagnostics();
  text(utf8(u8"私のアプリ"));
  key("Enter");
  text("TEST");
  key("Enter");
  key("Space");   // launch kind 2
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"バッチファイル起動"))) << tmux_.diagnostics();
  key("Enter");
  text("c:\\myapp\\");
  key("Enter");
  text("app");
  key("Enter");
  text("y");
  key("Enter");   // registration: the AUTOEXEC file is missing, so "する"
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"ﾌｧｲﾙ編集>する"))) << tmux_.diagnostics();
  key("Enter");
  ASSERT_TRUE(wait_for_file(log)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"私のアプリ"))) << tmux_.diagnostics();
  tmux_.wait_stable(400);

  const std::vector<std::string> args = lines_of(read_file(log).value_or(""));
  ASSERT_EQ(args.size(), 1u);
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(args[0], c_ + "/MYAPP/AUTOEXEC.APP", ec)) << args[0];

  // Record 8 of ZOLT_APL.CFG.
  const std::string table = read_file(c_ + "/ZOLT/ZOLT_APL.CFG").value_or("");
  ASSERT_EQ(table.size(), 9600u);
  const std::string record = table.substr(7 * 96, 96);
  EXPECT_EQ(record.substr(0, 2), std::string("\x02\x00", 2));
  EXPECT_EQ(record.substr(34, 4), "TEST");
  EXPECT_EQ(record.substr(60, 30), "C:\\MYAPP" + std::string(22, ' '));
  EXPECT_EQ(record.substr(90, 6), std::string("APPY\0\0", 6));

  // RETURN launches it through the launcher, and the menu comes back.
  key("Enter");
  ASSERT_TRUE(wait_for_file(c_ + "/MYAPP.TXT")) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
}

}  // namespace
}  // namespace zolt::e2e
