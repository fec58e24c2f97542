// ZOLT306 with real processes: a copy of the launcher in C:\MENU beside a
// stand-in menu program (tests/launcher/fake_menu) as ZOLT_EXE.EXE, started
// while D:\WORK is current, with the real command interpreter and tools.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "generated/zolt_exe_size.h"
#include "tools/process_runner.h"

namespace zolt::test {
namespace {

const std::string SIZE_WARNING =
    std::string("ファイルサイズが違います。ウイルスに感染している可能性があります。") + "\r\n";

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.mkdir("d/WORK");
    tree.mkdir("control");
    tree.mkdir("hostbin");
    tree.write("c/DRV/MOUSE.COM", "\xc3");   // a resident driver: a DOS program
    tree.copy_program(bin_program("ZOLT306"), "c/MENU/ZOLT306");
    std::filesystem::create_symlink(bin_program("DELDRV.EXE"), tree.path("c/MENU/DELDRV.EXE"));
    tree.copy_program(ZOLT_FAKE_MENU, "hostbin/recargs");
    install_menu("ZOLT_EXE.EXE", true);
  }

  // The stand-in menu program, padded to the size the build recorded for
  // the real one when asked (and when it is not larger already).
  void install_menu(const std::string& name, bool padded) {
    tree.copy_program(ZOLT_FAKE_MENU, "c/MENU/" + name);
    const auto size = std::filesystem::file_size(tree.path("c/MENU/" + name));
    size_matches = ZOLT_EXE_SIZE < 0;
    if (padded && ZOLT_EXE_SIZE >= 0 && size <= static_cast<std::uintmax_t>(ZOLT_EXE_SIZE)) {
      std::filesystem::resize_file(tree.path("c/MENU/" + name), static_cast<std::uintmax_t>(ZOLT_EXE_SIZE));
      size_matches = true;
    }
  }

  std::vector<std::pair<std::string, std::string>> env() const {
    std::vector<std::pair<std::string, std::string>> e = {
        {"ZOLT_DRIVES", "C=" + tree.path("c") + ";D=" + tree.path("d")},
        {"COMSPEC", bin_program("COMMAND")},
        {"ZOLT_FAKE_MENU", tree.path("control")},
        {"ZOLT_DRIVER_STATE", tree.path("state/drivers")},
        {"PATH", tree.path("hostbin") + ":/usr/bin:/bin"}};
    e.insert(e.end(), extra.begin(), extra.end());
    return e;
  }

  // Runs the launcher from D:\WORK. A size warning that comes only from a
  // stand-in that could not be padded is taken out of the output.
  Outcome launch(const std::vector<std::string>& args = {}, const std::string& cwd = "d/WORK") {
    Outcome run = run_process(tree.path("c/MENU/ZOLT306"), args, env(), tree.path(cwd));
    if (!size_matches) {
      for (std::size_t at; (at = run.out.find(SIZE_WARNING)) != std::string::npos;) run.out.erase(at, SIZE_WARNING.size());
    }
    return run;
  }

  // Cycle n of the menu writes these hand-over files.
  void cycle(int n, const std::string& batch, const std::string& devices = {}, const std::string& attributes = {}) {
    const std::string base = "control/cycle" + std::to_string(n);
    if (!batch.empty()) tree.write(base + ".bat", batch);
    if (!devices.empty()) tree.write(base + ".dev", devices);
    if (!attributes.empty()) tree.write(base + ".attr", attributes);
  }

  std::vector<std::string> log() const {
    std::vector<std::string> lines;
    std::ifstream in(tree.path("control/log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::string menu_start(const std::string& args, const std::string& cwd = "d/WORK") const {
    return "ZOLT_EXE.EXE args=" + args + " cwd=" + tree.path(cwd) + " bat=0 dev=0";
  }

  TempTree tree;
  bool size_matches = false;
  std::vector<std::pair<std::string, std::string>> extra;
};

TEST_F(LauncherTest, MenuWithoutHandOverFileEndsTheLoop) {
  Outcome run = launch();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(log(), std::vector<std::string>{menu_start("[D]")});
}

TEST_F(LauncherTest, UserArgumentBeforeZoltVariable) {
  struct Case {
    std::vector<std::string> args;
    std::string zolt;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{}, "", "[D]"},
      {{}, "C:\\ZOLT", "[D][C:\\ZOLT]"},
      {{"C:\\ARG"}, "C:\\ZOLT", "[D][C:\\ARG]"},
      {{"C:\\ARG", "ignored"}, "", "[D][C:\\ARG]"},
      {{"C:\\設定"}, "", u8s(u8"[D][C:\\設定]")},
      {{""}, "C:\\ZOLT", "[D][C:\\ZOLT]"},   // an empty word is no argument
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    std::filesystem::remove(tree.path("control/log"));
    extra = {{"ZOLT", c.zolt}};
    EXPECT_EQ(launch(c.args).status, 0);
    EXPECT_EQ(log(), std::vector<std::string>{menu_start(c.expected)});
  }
}

TEST_F(LauncherTest, AMenuEndedByASignalEndsTheLoopWithItsStatus) {
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    std::filesystem::remove(tree.path("control/log"));
    std::filesystem::remove(tree.path("control/count"));
    cycle(0, "@ECHO batch ran\r\n");
    extra = {{"ZOLT_FAKE_SIGNAL", std::to_string(sig)}};
    Outcome run = launch();
    EXPECT_EQ(run.status, 128 + sig);
    EXPECT_EQ(run.out, "");   // a hand-over written before the signal is not run
    EXPECT_EQ(log(), std::vector<std::string>{menu_start("[D]")});
    std::filesystem::remove(tree.path("d/ZOLT_BAT.BAT"));
  }
}

TEST_F(LauncherTest, BatchOnlyRunsWithoutDeldrvAndTheMenuComesBack) {
  tree.copy_program(ZOLT_FAKE_MENU, "d/WORK/DELDRV.EXE");   // would be found first
  cycle(0, "@ECHO OFF\r\nECHO batch ran\r\nCD\r\nC:\r\nCD \\MENU\r\n");
  Outcome run = launch();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "batch ran\r\nD:\\WORK\r\n");
  // The second start finds D:\WORK current again, the batch gone, no DELDRV.
  EXPECT_EQ(log(), (std::vector<std::string>{menu_start("[D]"), menu_start("[D]")}));
  EXPECT_FALSE(tree.exists("d/ZOLT_BAT.BAT"));
}

TEST_F(LauncherTest, BatchThenDeldrvThenBothFilesAreGone) {
  tree.copy_program(ZOLT_FAKE_MENU, "d/WORK/DELDRV.EXE");   // current directory before the PATH
  cycle(0, "@ECHO OFF\r\nrecargs from-batch\r\n", "DEVICE=C:\\DRV\\MOUSE.COM\r\n");
  Outcome run = launch({"C:\\ZOLT"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string work = tree.path("d/WORK");
  EXPECT_EQ(log(), (std::vector<std::string>{menu_start("[D][C:\\ZOLT]"),
                                             "recargs args=[from-batch] cwd=" + work + " bat=1 dev=1",
                                             "DELDRV.EXE args= cwd=" + work + " bat=1 dev=1",
                                             menu_start("[D][C:\\ZOLT]")}));
  EXPECT_FALSE(tree.exists("d/ZOLT_BAT.BAT"));
  EXPECT_FALSE(tree.exists("d/ZOLT_DEV.CFG"));
}

TEST_F(LauncherTest, DriversLoadedByTheBatchAreUnloaded) {
  // The real ADDDRV from the batch and the real DELDRV.EXE beside the launcher.
  cycle(0, "@ECHO OFF\r\nADDDRV D:\\ZOLT_DEV.CFG\r\n", "DEVICE=C:\\DRV\\MOUSE.COM /X\r\n");
  Outcome run = launch();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "C:\\DRV\\MOUSE.COM: loaded\r\nC:\\DRV\\MOUSE.COM: unloaded\r\n");
  EXPECT_FALSE(tree.exists("state/drivers"));
}

TEST_F(LauncherTest, SeveralCyclesKeepTheirOwnHandOverFiles) {
  cycle(0, "@ECHO one\r\n");
  cycle(1, "@ECHO two\r\n", "DEVICE=C:\\DRV\\MOUSE.COM\r\n");
  cycle(2, "@ECHO three\r\n");
  Outcome run = launch();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "one\r\ntwo\r\nthree\r\n");
  EXPECT_EQ(log().size(), 4u);
}

TEST_F(LauncherTest, MissingMenuProgramIsReported) {
  std::filesystem::remove(tree.path("c/MENU/ZOLT_EXE.EXE"));
  Outcome run = launch();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "[C:\\MENU\\ZOLT_EXE.EXE]を実行できません。\r\n");
  // In a folder whose last character ends in the byte 5Ch (表 is 95h 5Ch).
  tree.copy_program(bin_program("ZOLT306"), u8s(u8"c/表/ZOLT306"));
  Outcome in_folder = run_process(tree.path(u8s(u8"c/表/ZOLT306")), {}, env(), tree.path("d/WORK"));
  EXPECT_EQ(in_folder.status, 1);
  EXPECT_EQ(in_folder.out, "[C:\\表\\ZOLT_EXE.EXE]を実行できません。\r\n");
  // The name is matched without regard to case.
  install_menu("zolt_exe.exe", true);
  EXPECT_EQ(launch().status, 0);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].rfind("zolt_exe.exe args=[D]", 0), 0u);
}

TEST_F(LauncherTest, HiddenBatchIsNotSeenAndEndsTheLoop) {
  for (const char* attributes : {"02", "03", "04"}) {
    SCOPED_TRACE(attributes);
    std::filesystem::remove_all(tree.path("control"));
    tree.mkdir("control");
    std::filesystem::remove(tree.path("d/ZOLT_BAT.BAT"));
    cycle(0, "@ECHO ran\r\n", {}, attributes);
    std::error_code ec;
    Outcome run = launch();
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(log().size(), 1u);
    std::filesystem::permissions(tree.path("d/ZOLT_BAT.BAT"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  }
}

TEST_F(LauncherTest, DeviceListWithoutBatchStaysWhereItIs) {
  tree.copy_program(ZOLT_FAKE_MENU, "d/WORK/DELDRV.EXE");
  tree.write("control/cycle0.dev", "DEVICE=C:\\DRV\\MOUSE.COM\r\n");
  Outcome run = launch();
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(tree.exists("d/ZOLT_DEV.CFG"));
  EXPECT_EQ(log(), std::vector<std::string>{menu_start("[D]")});
}

TEST_F(LauncherTest, SizeMismatchWarnsWaitsForAKeyAndGoesOn) {
  if (ZOLT_EXE_SIZE < 0) GTEST_SKIP() << "this build has no menu program, so no size is checked";
  install_menu("ZOLT_EXE.EXE", false);
  ASSERT_NE(std::filesystem::file_size(tree.path("c/MENU/ZOLT_EXE.EXE")), static_cast<std::uintmax_t>(ZOLT_EXE_SIZE));
  cycle(0, "@ECHO ran\r\n");
  Outcome run = run_process(tree.path("c/MENU/ZOLT306"), {}, env(), tree.path("d/WORK"), "xy");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, SIZE_WARNING + "ran\r\n" + SIZE_WARNING);
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(LauncherTest, BatchThatCannotBeDeletedStopsTheLoop) {
  // A read-only batch is seen and run, but would run again after every later
  // menu exit if the loop went on.
  cycle(0, "@ECHO ran\r\n", {}, "01");
  Outcome run = launch();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "ran\r\n[D:\\ZOLT_BAT.BAT]を削除できません。\r\n");
  EXPECT_EQ(log().size(), 1u);
}

// A batch that was there before the menu started, and that the menu did not
// write again (it could not delete it, and the user quit): never run; the
// loop ends as after a quit. One that the menu writes over it does run.
TEST_F(LauncherTest, ABatchTheMenuDidNotWriteInThisCycleIsNeverRun) {
  tree.write("d/ZOLT_BAT.BAT", "@ECHO stale ran\r\n");
  Outcome run = launch();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(log().size(), 1u);
  EXPECT_TRUE(tree.exists("d/ZOLT_BAT.BAT"));

  std::filesystem::remove(tree.path("control/log"));
  std::filesystem::remove(tree.path("control/count"));
  cycle(0, "@ECHO fresh ran\r\n");
  run = launch();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "fresh ran\r\n");
  EXPECT_EQ(log().size(), 2u);
  EXPECT_FALSE(tree.exists("d/ZOLT_BAT.BAT"));
}

// A menu whose save at its end failed: the launcher ends with its status,
// not with 0; a launch it handed over still runs first.
TEST_F(LauncherTest, AMenuWhoseLastSaveFailedEndsTheLoopWithAFailure) {
  extra = {{"ZOLT_FAKE_STATUS", "2"}};
  Outcome run = launch();
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(log().size(), 1u);

  std::filesystem::remove(tree.path("control/log"));
  std::filesystem::remove(tree.path("control/count"));
  cycle(0, "@ECHO launched\r\n");
  run = launch();
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "launched\r\n");
  EXPECT_EQ(log().size(), 2u);
}

TEST_F(LauncherTest, AnInterpreterThatCannotStartIsReportedAndTheMenuComesBack) {
  const std::string missing = tree.path("nowhere/COMMAND");
  extra = {{"COMSPEC", missing}};
  cycle(0, "@ECHO ran\r\n");
  Outcome run = run_process(tree.path("c/MENU/ZOLT306"), {}, env(), tree.path("d/WORK"), "x");
  EXPECT_EQ(run.status, 0) << run.err;
  std::string out = run.out;
  if (!size_matches) {
    for (std::size_t at; (at = out.find(SIZE_WARNING)) != std::string::npos;) out.erase(at, SIZE_WARNING.size());
  }
  EXPECT_EQ(out, "[" + missing + "]を実行できません。\r\n");
  EXPECT_FALSE(tree.exists("d/ZOLT_BAT.BAT"));
  EXPECT_EQ(log().size(), 2u) << "the menu starts again";
}

TEST_F(LauncherTest, WithoutZoltDrivesTheStartingFolderIsDriveC) {
  extra = {{"ZOLT_DRIVES", ""}, {"XDG_CONFIG_HOME", tree.path("config")}};
  Outcome run = launch({}, "c/MENU");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(log(), std::vector<std::string>{"ZOLT_EXE.EXE args=[C] cwd=" + tree.path("c/MENU") + " bat=0 dev=0"});
  // One line says how to keep a map.
  EXPECT_EQ(run.err.find("No drive map, so drive C is the working directory " + tree.path("c/MENU") + ";"), 0u)
      << run.err;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

// Without ZOLT_DRIVES the drive map file gives the drives, to the launcher
// and through it to everything it starts (the menu, the batch and DELDRV).
TEST_F(LauncherTest, WithoutZoltDrivesTheDriveMapFileGivesTheDrives) {
  extra = {{"ZOLT_DRIVES", ""}, {"XDG_CONFIG_HOME", tree.path("config")}};
  tree.write("config/zolt/drives", "# the test's drives\nC=" + tree.path("c") + "\n\nD=" + tree.path("d") + "\n");
  cycle(0, "@ECHO OFF\r\nADDDRV D:\\ZOLT_DEV.CFG\r\nCD\r\n", "DEVICE=C:\\DRV\\MOUSE.COM\r\n");
  Outcome run = launch();
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  // The batch's CD names drive D as the file maps it; DELDRV.EXE unloads.
  EXPECT_EQ(run.out, "C:\\DRV\\MOUSE.COM: loaded\r\nD:\\WORK\r\nC:\\DRV\\MOUSE.COM: unloaded\r\n");
  EXPECT_EQ(log(), (std::vector<std::string>{menu_start("[D]"), menu_start("[D]")}));
  EXPECT_FALSE(tree.exists("state/drivers"));

  // A bad line stops the launcher before the menu, naming the line.
  std::filesystem::remove(tree.path("control/log"));
  tree.write("config/zolt/drives", "C=" + tree.path("c") + "\nD=" + tree.path("d") + ",disk\n");
  run = launch();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, tree.path("config/zolt/drives") + ":2: unknown kind \"disk\" in \"D=" + tree.path("d") +
                         ",disk\" (expected hd, scsi, fd, fd640 or other)\n");
  EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace zolt::test
