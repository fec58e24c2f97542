// The programs the batches run keep their DOS conventions: "/?" shows the
// usage on standard output with status 0, also without a drive map, and no
// host option such as --help is theirs.
#include <gtest/gtest.h>

#include <string>

#include "tools/process_runner.h"

namespace zolt::test {
namespace {

TEST(DosPrograms, SlashQuestionMarkShowsTheUsage) {
  TempTree tree;
  struct Case {
    const char* program;
    const char* first_line;
  };
  const Case cases[] = {
      {"COMMAND", "Usage: COMMAND [/C line | /K line]\r\n"},
      {"ZOL", "Usage: ZOL "},
      {"ADDDRV", "Usage: ADDDRV FILE\r\n"},
      {"DELDRV.EXE", "Usage: DELDRV\r\n"},
      {"ATTRIB", "Usage: ATTRIB "},
      {"MORE", "Usage: MORE < FILE"},
      {"FIND", "Usage: FIND "},
      {"SORT", "Usage: SORT "},
      {"CHOICE", "Usage: CHOICE "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    // A drive map that would stop the program: "/?" needs none.
    const Outcome run =
        run_process(bin_program(c.program), {"/?"}, {{"ZOLT_DRIVES", "C=/nonexistent-zolt-drive"}}, tree.root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind(c.first_line, 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST(DosPrograms, DoubleDashIsNoOptionOfTheirs) {
  TempTree tree;
  tree.mkdir("c");
  const std::vector<std::pair<std::string, std::string>> env = {{"ZOLT_DRIVES", "C=" + tree.path("c")}};
  // COMMAND /C runs what it is given: --help is a command word it looks for.
  Outcome run = run_process(bin_program("COMMAND"), {"/C", "--help"}, env, tree.path("c"));
  EXPECT_EQ(run.out, "Bad command or file name\r\n");
  // ATTRIB refuses it as DOS refuses a switch it does not know.
  run = run_process(bin_program("ATTRIB"), {"--help"}, env, tree.path("c"));
  EXPECT_NE(run.status, 0);
  EXPECT_EQ(run.err.rfind("Invalid parameter - --help\r\n", 0), 0u) << run.err;
}

}  // namespace
}  // namespace zolt::test
