// ADDDRV and DELDRV.EXE with the per-user driver state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/dos_runner/driver_state.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

TEST(DeviceLines, OnlyDeviceLinesNameADriver) {
  struct Case {
    std::string line;
    bool device = false;
    std::string driver = {}, params = {};
  };
  const std::vector<Case> cases = {
      {"DEVICE=C:\\DRV\\MOUSE.SYS", true, "C:\\DRV\\MOUSE.SYS", ""},
      {"  device = A:\\X.SYS  /Q /R  ", true, "A:\\X.SYS", "/Q /R"},
      {"DEVICEHIGH /L:1,1234 =C:\\DOS\\ANSI.SYS X", true, "C:\\DOS\\ANSI.SYS", "X"},
      {"DEVICEHIGH=/L:2 C:\\DOS\\ANSI.SYS", true, "C:\\DOS\\ANSI.SYS", ""},
      {"FILES=20", false},
      {"REM DEVICE=C:\\X.SYS", false},
      {"DEVICES=C:\\X.SYS", false},
      {"DEVICE=", false},
      {"DEVICE C:\\X.SYS", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceLine device;
    ASSERT_EQ(parse_device_line(c.line, device), c.device);
    if (!c.device) continue;
    EXPECT_EQ(device.driver, c.driver);
    EXPECT_EQ(device.params, c.params);
  }
}

// Drives whose .SYS drivers can be loaded: ZOLT_DOS_DEVLOAD names a loader.
class LoaderDrives : public ToolDrives {
 public:
  LoaderDrives() {
    tree.write("c/DEVLOAD.COM", "\xc3");
    extra.push_back({"ZOLT_DOS_DEVLOAD", "C:\\DEVLOAD.COM"});
  }
};

TEST(Drivers, AdddrvThenDeldrvLeaveNoDriverRecorded) {
  LoaderDrives drives;
  drives.tree.write("c/DRV/MOUSE.SYS", "driver");
  drives.tree.write(u8s(u8"c/DRV/ｶﾅ.SYS"), "driver");
  drives.tree.write("c/DEV.CFG", "FILES=20\r\nDEVICE=C:\\DRV\\MOUSE.SYS /Q\r\ndevice=drv\\ｶﾅ.sys\r\nDEVICE=C:\\DRV\\GONE.SYS\r\n");
  Outcome add = drives.program("ADDDRV", {"C:\\DEV.CFG"});
  EXPECT_EQ(add.status, 2);
  EXPECT_EQ(add.out, "C:\\DRV\\MOUSE.SYS: loaded\r\nC:\\DRV\\ｶﾅ.SYS: loaded\r\n");
  EXPECT_EQ(add.err, "Bad or missing C:\\DRV\\GONE.SYS\r\n");
  EXPECT_EQ(drives.tree.read("state/drivers"), "C:\\DRV\\MOUSE.SYS /Q\nC:\\DRV\\ｶﾅ.SYS\n");

  // A second load adds to the records; DELDRV.EXE forgets them all.
  drives.tree.write("c/ONE.CFG", "DEVICE=C:\\DRV\\MOUSE.SYS\r\n");
  EXPECT_EQ(drives.program("ADDDRV", {"ONE.CFG"}).status, 0);
  Outcome del = drives.program("DELDRV.EXE", {});
  EXPECT_EQ(del.status, 0);
  EXPECT_EQ(del.out, "C:\\DRV\\MOUSE.SYS: unloaded\r\nC:\\DRV\\ｶﾅ.SYS: unloaded\r\nC:\\DRV\\MOUSE.SYS: unloaded\r\n");
  EXPECT_FALSE(drives.tree.exists("state/drivers"));
  Outcome again = drives.program("DELDRV.EXE", {});
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.out, "");
}

TEST(Drivers, BadArgumentsAndFiles) {
  ToolDrives drives;
  struct Case {
    const char* program;
    std::vector<std::string> args;
    int status;
    std::string err_start;
  };
  const std::vector<Case> cases = {
      {"ADDDRV", {}, 1, "Usage: ADDDRV FILE"},
      {"ADDDRV", {"A", "B"}, 1, "Usage: ADDDRV FILE"},
      {"ADDDRV", {"C:\\NONE.CFG"}, 1, "File not found - C:\\NONE.CFG"},
      {"ADDDRV", {"A:\\DEV.CFG"}, 1, "File not found - A:\\DEV.CFG"},   // no medium
      {"DELDRV.EXE", {"X"}, 1, "Usage: DELDRV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + (c.args.empty() ? "" : c.args[0]));
    Outcome run = drives.program(c.program, c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
  }
  EXPECT_FALSE(drives.tree.exists("state/drivers"));
}

TEST(Drivers, DosProgramsAreLoadedAndDeviceDriversOnlyThroughALoader) {
  ToolDrives drives;
  drives.tree.write("c/DRV/MOUSE.COM", "\xc3");
  drives.tree.write("c/DRV/EMS.EXE", "MZ\x90\x00");
  drives.tree.write("c/DRV/SOUND.SYS", "driver");
  drives.tree.write("c/DEV.CFG", "DEVICE=C:\\DRV\\MOUSE.COM /Y\r\nDEVICE=C:\\DRV\\SOUND.SYS\r\nDEVICE=C:\\DRV\\EMS.EXE\r\n");
  const std::string refused =
      "C:\\DRV\\SOUND.SYS: not loaded - a device driver cannot be loaded into the DOS emulator after its start ";
  Outcome add = drives.program("ADDDRV", {"C:\\DEV.CFG"});
  EXPECT_EQ(add.status, 5);
  EXPECT_EQ(add.out, "C:\\DRV\\MOUSE.COM: loaded\r\nC:\\DRV\\EMS.EXE: loaded\r\n");
  EXPECT_EQ(add.err, refused + "(ZOLT_DOS_DEVLOAD can name a loader)\r\n");
  EXPECT_EQ(drives.tree.read("state/drivers"), "C:\\DRV\\MOUSE.COM /Y\nC:\\DRV\\EMS.EXE\n");
  // A loader that is no DOS program loads nothing either.
  EXPECT_EQ(drives.program("DELDRV.EXE", {}).status, 0);
  drives.extra.push_back({"ZOLT_DOS_DEVLOAD", "C:\\DRV\\SOUND.SYS"});
  Outcome bad = drives.program("ADDDRV", {"C:\\DEV.CFG"});
  EXPECT_EQ(bad.status, 5);
  EXPECT_EQ(bad.err, refused + "(ZOLT_DOS_DEVLOAD: C:\\DRV\\SOUND.SYS is not a DOS program)\r\n");
}

TEST(Drivers, NothingIsReportedLoadedWhenTheStateCannotBeRecorded) {
  LoaderDrives drives;
  drives.tree.mkdir("state/drivers");   // a folder where the state file goes
  drives.tree.write("c/DRV.SYS", "driver");
  drives.tree.write("c/DEV.CFG", "DEVICE=DRV.SYS\r\n");
  Outcome add = drives.program("ADDDRV", {"DEV.CFG"});
  EXPECT_EQ(add.status, 3);
  EXPECT_EQ(add.out, "");
  EXPECT_NE(add.err, "");
}

TEST(Drivers, StateFollowsXdgStateHomeWithoutOverride) {
  LoaderDrives drives;
  drives.extra.push_back({"ZOLT_DRIVER_STATE", ""});
  drives.extra.push_back({"XDG_STATE_HOME", drives.tree.path("xdg")});
  drives.tree.write("c/DRV.SYS", "driver");
  drives.tree.write("c/DEV.CFG", "DEVICE=DRV.SYS\r\n");
  EXPECT_EQ(drives.program("ADDDRV", {"DEV.CFG"}).status, 0);
  EXPECT_EQ(drives.tree.read("xdg/zolt/drivers"), "C:\\DRV.SYS\n");
  EXPECT_EQ(drives.program("DELDRV.EXE", {}).status, 0);
  EXPECT_FALSE(drives.tree.exists("xdg/zolt/drivers"));
}

}  // namespace
}  // namespace zolt::test
