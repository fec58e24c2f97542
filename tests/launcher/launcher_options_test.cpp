// ZOLT306's host options: --help and --version answer as host programs do,
// without a drive map; a word that begins with "--" is never a settings
// folder, and every other word still is.
#include <gtest/gtest.h>

#include <string>

#include "generated/zolt_version.h"
#include "tools/process_runner.h"

namespace zolt::test {
namespace {

TEST(LauncherOptions, HelpAndVersionAnswerWithoutADriveMap) {
  TempTree tree;
  // A drive map that would stop the program: the options do not need one.
  const std::vector<std::pair<std::string, std::string>> env = {{"ZOLT_DRIVES", "C=/nonexistent-zolt-drive"}};
  Outcome run = run_process(bin_program("ZOLT306"), {"--version"}, env, tree.root);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("ZOLT306 (ZOLT) ") + ZOLT_VERSION + "\n");
  EXPECT_EQ(run.err, "");

  run = run_process(bin_program("ZOLT306"), {"--help"},
                    {{"ZOLT_DRIVES", "C=/nonexistent-zolt-drive"}, {"XDG_CONFIG_HOME", tree.path("config")}},
                    tree.root);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Usage: ZOLT306 [SETTINGS-FOLDER]\n", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("  " + tree.path("config") + "/zolt/drives\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("--version  show the version and exit"), std::string::npos);
  EXPECT_EQ(run.err, "");

  // An answer that cannot be written is a failure.
  run = run_process("/bin/sh", {"-c", "exec \"$0\" --version > /dev/full", bin_program("ZOLT306")}, env, tree.root);
  EXPECT_EQ(run.status, 1);
}

TEST(LauncherOptions, AnUnknownOptionIsAUsageErrorAndStartsNothing) {
  TempTree tree;
  tree.copy_program(bin_program("ZOLT306"), "c/ZOLT306");
  tree.copy_program(ZOLT_FAKE_MENU, "c/ZOLT_EXE.EXE");
  tree.mkdir("control");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"ZOLT_DRIVES", "C=" + tree.path("c")}, {"ZOLT_FAKE_MENU", tree.path("control")}};
  Outcome run = run_process(tree.path("c/ZOLT306"), {"--settings\x1b[2J"}, env, tree.path("c"));
  EXPECT_EQ(run.status, 64);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "ZOLT306: unknown option --settings^[[2J (a settings folder is a DOS path such as C:\\ZOLT; "
            "ZOLT306 --help tells more)\n");
  EXPECT_FALSE(tree.exists("control/log"));

  // DOS names may begin with one "-": still a settings folder, as is a word
  // after the first.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-MENU"}, std::vector<std::string>{"C:\\ZOLT", "--help"}}) {
    SCOPED_TRACE(args[0]);
    std::filesystem::remove(tree.path("control/log"));
    run = run_process(tree.path("c/ZOLT306"), args, env, tree.path("c"));
    EXPECT_EQ(run.out.find("Usage"), std::string::npos);
    std::ifstream in(tree.path("control/log"));
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("ZOLT_EXE.EXE args=[C][" + args[0] + "]", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace zolt::test
