// ZOL in its three forms, with and without ZOL_BOOT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/programs/zol.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

TEST(ZolArguments, TheThreeFormsAndBadArguments) {
  struct Case {
    std::vector<std::string> args;
    bool ok = false;
    ZolRequest::Form form = ZolRequest::Form::application;
    std::string directory = {}, extension = {}, system_extension = {}, temp_extension = {};
    int drive = -1;
  };
  using F = ZolRequest::Form;
  const std::vector<Case> cases = {
      {{"C:\\GAMES\\XYZ\\GAM", "EXT=TMP", "ODE5S", "ODE5O"}, true, F::application, "C:\\GAMES\\XYZ", "GAM", "", "TMP", -1},
      {{"C:\\GAME\\GAM,V62", "EXT=abc"}, true, F::application, "C:\\GAME", "GAM", "V62", "ABC", -1},
      {{"C:\\GAM"}, true, F::application, "C:", "GAM", "", "TMP", -1},
      {{"C:\\ゲーム\\GAM"}, true, F::application, "C:\\ゲーム", "GAM", "", "TMP", -1},
      {{"d:\\"}, true, F::drive, "", "", "", "TMP", 3},
      {{"f"}, true, F::floppy, "", "", "", "TMP", -1},
      {{}, false},
      {{"GAM"}, false},                        // no folder
      {{"C:\\GAME\\TOOLONG"}, false},
      {{"C:\\GAME\\GAM", "EXT=TOOLONG"}, false},
      {{"C:\\GAME\\GAM", "EXT="}, false},
      {{"C:\\GAME\\GAM,"}, false},
      {{"C:\\GAME\\G.M"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    ZolRequest request;
    std::string error;
    bool ok = parse_zol_arguments(c.args, request, error);
    ASSERT_EQ(ok, c.ok) << error;
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(request.form, c.form);
    EXPECT_EQ(request.directory, c.directory);
    EXPECT_EQ(request.extension, c.extension);
    EXPECT_EQ(request.system_extension, c.system_extension);
    EXPECT_EQ(request.temp_extension, c.temp_extension);
    if (c.form == F::drive) {
      EXPECT_EQ(request.drive, c.drive);
    }
  }
}

class ZolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drives.tree.write("c/GAME/AUTOEXEC.GAM",
                      "@ECHO OFF\r\nECHO booted from %ZOLT_TEST_MARK%\r\nCD\r\nECHO ran>C:\\RAN.TXT\r\n");
    drives.tree.write("c/GAME/CONFIG.GAM", "FILES=20\r\nDEVICE=C:\\DRV\\MOUSE.COM /Q\r\n");
    drives.tree.write("c/DRV/MOUSE.COM", "\xc3");   // a resident driver: a DOS program
    drives.cwd = "d/WORK";
  }
  ToolDrives drives;
};

TEST_F(ZolTest, ApplicationSetUpRunsHereWithoutZolBoot) {
  drives.extra = {{"ZOLT_TEST_MARK", "the copy"}};
  // ZOL works from the current drive: D.
  Outcome run = drives.program("ZOL", {"C:\\GAME\\GAM", "EXT=TMQ", "ODE5S", "ODE5O"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drives.tree.read("d/AUTOEXEC.TMQ"), drives.tree.read("c/GAME/AUTOEXEC.GAM"));
  EXPECT_EQ(drives.tree.read("d/CONFIG.TMQ"), drives.tree.read("c/GAME/CONFIG.GAM"));
  // The drivers of the CONFIG file are loaded, the AUTOEXEC file runs from
  // the root of the boot drive, and the drivers are gone again afterwards.
  EXPECT_NE(run.out.find("C:\\DRV\\MOUSE.COM: loaded"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("booted from the copy\r\nD:\\\r\n"), std::string::npos) << run.out;
  EXPECT_EQ(drives.tree.read("c/RAN.TXT"), "ran\r\n");
  EXPECT_FALSE(drives.tree.exists("state/drivers"));
}

TEST_F(ZolTest, FolderWhoseLastCharacterEndsIn5Ch) {
  // 表 is 95h 5Ch in Shift-JIS: the folder still needs its separator before
  // the start-up file names.
  drives.tree.write(u8s(u8"c/表/AUTOEXEC.GAM"), "@ECHO from the folder\r\n");
  drives.tree.write(u8s(u8"c/表/CONFIG.GAM"), "FILES=20\r\n");
  Outcome run = drives.program("ZOL", {u8s(u8"C:\\表\\GAM")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(drives.tree.read("d/AUTOEXEC.TMP"), "@ECHO from the folder\r\n");
  EXPECT_NE(run.out.find("from the folder"), std::string::npos) << run.out;
}

TEST_F(ZolTest, DriversLoadedBeforeTheBootStayAfterIt) {
  drives.tree.write("d/WORK/PRE.CFG", "DEVICE=C:\\DRV\\MOUSE.COM\r\n");
  ASSERT_EQ(drives.program("ADDDRV", {"PRE.CFG"}).status, 0);
  const std::string before = drives.tree.read("state/drivers");
  ASSERT_EQ(drives.program("ZOL", {"C:\\GAME\\GAM"}).status, 0);
  EXPECT_EQ(drives.tree.read("state/drivers"), before);
}

TEST_F(ZolTest, ZolBootRunsTheHostCommandWithTheSetUp) {
  drives.tree.copy_program(ZOLT_FAKE_MENU, "hostbin/emulator");
  drives.extra = {{"ZOL_BOOT", "emulator --boot \"two words\""}, {"ZOLT_FAKE_STATUS", "7"}};
  Outcome run = drives.program("ZOL", {"C:\\GAME\\GAM,V62", "EXT=TMP", "ODE5S", "ODE5O"});
  EXPECT_EQ(run.status, 7);
  const std::string d = drives.tree.path("d");
  EXPECT_NE(drives.log().find("emulator args=[--boot][two words] cwd=" + d + "/WORK"), std::string::npos)
      << drives.log();
  EXPECT_NE(drives.log().find(" zol=D|" + d + "/AUTOEXEC.TMP|" + d + "/CONFIG.TMP|C:\\GAME\\GAM,V62|V62|ODE5S ODE5O"),
            std::string::npos)
      << drives.log();
  // Nothing ran here.
  EXPECT_FALSE(drives.tree.exists("c/RAN.TXT"));
}

TEST_F(ZolTest, DriveAndFloppyForms) {
  drives.tree.copy_program(ZOLT_FAKE_MENU, "hostbin/emulator");
  drives.extra = {{"ZOL_BOOT", "emulator"}};
  drives.tree.write("c/AUTOEXEC.BAT", "@ECHO C\r\n");
  Outcome c = drives.program("ZOL", {"C:\\"});
  EXPECT_EQ(c.status, 0) << c.err;
  const std::string croot = drives.tree.path("c");
  EXPECT_NE(drives.log().find(" zol=C|" + croot + "/AUTOEXEC.BAT||C:\\||"), std::string::npos) << drives.log();

  // The floppy drive A has no medium.
  Outcome no_medium = drives.program("ZOL", {"F"});
  EXPECT_EQ(no_medium.status, 1);
  EXPECT_EQ(no_medium.err, "ZOL: Not ready reading drive A\r\n");
  drives.tree.write("floppy/CONFIG.SYS", "FILES=20\r\n");
  Outcome floppy = drives.program("ZOL", {"F"});
  EXPECT_EQ(floppy.status, 0) << floppy.err;
  EXPECT_NE(drives.log().find(" zol=A||" + drives.tree.path("floppy") + "/CONFIG.SYS|F||"), std::string::npos)
      << drives.log();
}

TEST_F(ZolTest, MenuLinesThroughTheInterpreterWithNul) {
  // The menu runs ZOL lines through the interpreter with ">Nul": ZOL's own
  // messages are hidden, the set-up still runs.
  drives.tree.copy_program(ZOLT_FAKE_MENU, "hostbin/emulator");
  drives.extra = {{"ZOL_BOOT", "emulator"}};
  Outcome run = drives.command("ZOL C:\\GAME\\GAM EXT=TMP ODE5S ODE5O>Nul");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(drives.log().find("|C:\\GAME\\GAM||ODE5S ODE5O"), std::string::npos) << drives.log();
  EXPECT_EQ(drives.command("ZOL D:\\>Nul").status, 0);
  EXPECT_NE(drives.log().find(" zol=D|"), std::string::npos) << drives.log();
}

TEST_F(ZolTest, DriveFormRunsTheDrivesOwnAutoexecHere) {
  drives.tree.write("d/AUTOEXEC.BAT", "@ECHO drive D booted\r\n");
  drives.tree.write("d/CONFIG.SYS", "DEVICE=C:\\DRV\\MOUSE.COM\r\n");
  Outcome run = drives.program("ZOL", {"d:\\"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "ZOL: booting drive D:\\\r\nC:\\DRV\\MOUSE.COM: loaded\r\ndrive D booted\r\n");
  EXPECT_FALSE(drives.tree.exists("state/drivers"));
}

TEST_F(ZolTest, FailuresAreReported) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const std::vector<Case> cases = {
      {{}, 1, "ZOL: missing set-up\r\nUsage: ZOL"},
      {{"C:\\GAME\\GAM", "EXT=TOOLONG"}, 1, "ZOL: bad extension in EXT=TOOLONG\r\nUsage: ZOL"},
      {{"C:\\GAME\\XYZ"}, 2, "ZOL: File not found - C:\\GAME\\AUTOEXEC.XYZ"},
      {{"Q:\\"}, 1, "ZOL: Invalid drive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    Outcome run = drives.program("ZOL", c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
  }
  // A ZOL_BOOT that cannot be started.
  drives.extra = {{"ZOL_BOOT", "no-such-emulator"}};
  Outcome run = drives.program("ZOL", {"C:\\GAME\\GAM"});
  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.err, "ZOL: Cannot execute ZOL_BOOT: no-such-emulator\r\n");
}

}  // namespace
}  // namespace zolt::test
