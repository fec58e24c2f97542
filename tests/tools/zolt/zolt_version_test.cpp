// zolt --version and --help answer as host programs do, without a drive map.
#include <gtest/gtest.h>

#include <string>

#include "generated/zolt_version.h"
#include "tools/process_runner.h"

namespace zolt::test {
namespace {

TEST(ZoltHostOptions, VersionAndHelpNeedNoDriveMap) {
  TempTree tree;
  const std::vector<std::pair<std::string, std::string>> env = {{"ZOLT_DRIVES", "C=/nonexistent-zolt-drive"}};
  Outcome run = run_process(bin_program("zolt"), {"--version"}, env, tree.root);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, std::string("zolt (ZOLT) ") + ZOLT_VERSION + "\n");
  EXPECT_EQ(run.err, "");
  for (const char* help : {"--help", "-h", "help"}) {
    SCOPED_TRACE(help);
    run = run_process(bin_program("zolt"), {help}, env, tree.root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("usage: zolt export", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("--version"), std::string::npos) << run.out;
  }
  // A command still needs the drives.
  run = run_process(bin_program("zolt"), {"check"}, env, tree.root);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("ZOLT_DRIVES: bad entry"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace zolt::test
