// zolt check: what a launch of each entry would fail on, what the menu's
// load changes in the files as they lie on disk, what the dialogs refuse,
// and external commands that cannot be found or run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "tools/zolt/zolt_fixture.h"

namespace zolt::test {
namespace {

std::string lines_of(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// One broken entry of each kind, beside one that is in order.
TEST_F(ZoltTool, CheckReportsWhatALaunchWouldFailOn) {
  ToolDrives& d = drives;
  auto app = [&](const std::string& folder, const std::string& ext, bool config) {
    d.tree.write("c/" + folder + "/AUTOEXEC." + ext, "ECHO\r\n");
    if (config) d.tree.write("c/" + folder + "/CONFIG." + ext, "FILES=20\r\n");
  };
  app("GOOD", "GOD", true);
  app("NOCFG", "NOC", false);
  d.tree.mkdir("c/NOAUTO2");
  app("DEV", "DEV", false);
  app("DUP", "DUP", false);
  app("V62", "V62", true);
  d.tree.write("c/ZOLT/ZOLT_DEV.C01", "DEVICE=A.SYS\r\n");
  d.tree.write("c/IO.SYS", "io");
  d.tree.write("c/MSDOS.SYS", "msdos");
  d.tree.write("c/IO.V62", "io");   // no system attribute, and no MSDOS.V62
  for (const char* f : {"c/IO.SYS", "c/MSDOS.SYS"}) {
    ASSERT_EQ(setxattr(d.tree.path(f).c_str(), "user.DOSATTRIB", "0x4", 3, 0), 0) << "extended attributes";
  }
  // A program the interpreter finds but cannot run (no execute permission,
  // which holds for root too when no execute bit is set at all).
  d.tree.write("c/TOOLS/NOEXEC", "#!/bin/sh\n");
  ::chmod(d.tree.path("c/TOOLS/NOEXEC").c_str(), 0644);
  DataTables data = menu_tables();
  Settings& s = data.settings;
  s.workEditor = "recargs";
  s.definedDevices = 0x0003;
  s.deviceNames[0] = "first";
  s.deviceNames[1] = "second";
  s.otherSystemExtension = "V62";
  s.externalCommands[0] = "$$E1 $$A";            // recargs, on the host PATH
  s.externalCommands[1] = "DIR $$D";             // a command of the interpreter
  s.externalCommands[2] = "NOSUCHPROG $$A";
  s.externalCommands[3] = "$$D\\RUN";             // depends on the entry: not checked
  s.externalCommands[4] = "C:\\TOOLS\\NOEXEC $$A";
  data.table[1] = record(1, "good", "", "C:\\GOOD", "GOD", 'G');
  data.table[2] = record(2, "missing folder", "", "C:\\GONE", "GON", ' ');
  data.table[3] = record(1, "missing config", "", "C:\\NOCFG", "NOC", ' ');
  data.table[4] = record(2, "missing autoexec", "", "C:\\NOAUTO2", "XXX", ' ');
  data.table[5] = record(2, "missing device file", "", "C:\\DEV", "DEV", ' ', 0x0003);
  data.table[6] = record(2, "duplicate letter", "", "C:\\DUP", "DUP", 'G');
  data.table[7] = record(2, "not a letter", "", "C:\\DUP", "DUP", '5');
  data.table[8] = record(5, "other system", "", "C:\\V62", "V62", ' ');
  data.table[9] = record(3, "dummy", "", "", "", ' ');
  data.table[10] = record(2, "floppy", "", "A:\\GAME", "GAM", ' ');   // no medium in A
  write_tables(data);

  const Outcome run = zolt({"check", "C:\\ZOLT"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, lines_of({
      "settings: device 2 (second) is defined but its definition file C:\\ZOLT\\ZOLT_DEV.C02 is missing; the device "
      "screen drops it",
      "entry 2 (missing folder): directory C:\\GONE not found",
      "entry 2 (missing folder): AUTOEXEC file C:\\GONE\\AUTOEXEC.GON not found",
      "entry 3 (missing config): CONFIG file C:\\NOCFG\\CONFIG.NOC not found",
      "entry 4 (missing autoexec): AUTOEXEC file C:\\NOAUTO2\\AUTOEXEC.XXX not found",
      "entry 5 (missing device file): device 2 (second): definition file C:\\ZOLT\\ZOLT_DEV.C02 not found",
      "entry 6 (duplicate letter): shortcut letter G is entry 1's too; the menu drops it here",
      "entry 7 (not a letter): the shortcut letter is not A to Z; the menu drops it",
      "entry 8 (other system): system file C:\\IO.V62 has no system attribute",
      "entry 8 (other system): system file C:\\MSDOS.V62 not found",
      "entry 10 (floppy): directory A:\\GAME: drive A: is not ready or cannot be used",
      "external command 3 (SHIFT+F3): program NOSUCHPROG not found (\"NOSUCHPROG $$A\")",
      "external command 5 (SHIFT+F5): program C:\\TOOLS\\NOEXEC (" + d.tree.path("c/TOOLS/NOEXEC") +
          ") cannot be run: it may not be executed, and the command interpreter refuses it with \"Cannot execute "
          "C:\\TOOLS\\NOEXEC (Permission denied)\"",
  }));
  EXPECT_NE(run.err.find("13 problems found"), std::string::npos) << run.err;

  // As the interpreter says it.
  const Outcome refused = d.command("C:\\TOOLS\\NOEXEC");
  EXPECT_NE(refused.out.find("Cannot execute C:\\TOOLS\\NOEXEC (Permission denied)"), std::string::npos) << refused.out;

  // The same folder with the broken entries gone and the commands mended.
  for (int n : {2, 3, 4, 5, 6, 7, 8, 10}) data.table[static_cast<std::size_t>(n)] = AppRecord();
  s.externalCommands[2] = "";
  s.definedDevices = 0x0001;
  ::chmod(d.tree.path("c/TOOLS/NOEXEC").c_str(), 0755);
  write_tables(data);
  const Outcome good = zolt({"check", "C:\\ZOLT"});
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_EQ(good.out, "zolt: C:\\ZOLT\\: 2 entries and 4 external commands checked, no problem found\n");
}

// What the load changes in files that the menu did not write (an older
// tool, a hand edit), and what the dialogs would refuse: each named.
TEST_F(ZoltTool, CheckListsWhatTheLoadChangesAndTheDialogsRefuse) {
  drives.tree.write("c/APP/AUTOEXEC.APP", "x");
  drives.tree.write("c/APP/AUTOEXEC.BAT", "x");
  DataTables data = menu_tables();
  data.table[1] = record(6, "kind six", "", "C:\\APP", "APP", ' ');
  data.table[2] = record(2, "lower case", "", "c:\\app", "app", 'q');
  data.table[3] = record(3, "dummy with a folder", "", "C:\\APP", "APP", 'D');
  data.table[4] = record(4, "kind four", "", "C:\\APP", "APP", ' ');
  data.table[5] = record(0, "deleted, not blank", "", "", "", ' ');
  data.table[6] = record(1, "zol with devices", "", "C:\\APP", "BAT", ' ', 0x0001);
  data.table[7] = record(2, "", "", "C:\\APP", "APP", ' ');
  write_tables(data);
  // The settings as a hand edit left them: blanks around a value, a colour
  // beyond 15, no work editor, a timed launch that is no time.
  std::vector<std::string> lines = text_lines(encode_settings_file(data.settings));
  lines[0] = "";
  lines[1] = " vi ";
  lines[16] = "abc";
  lines[35] = " 21 ";
  std::string file;
  for (const std::string& line : lines) file += line + "\r\n";
  drives.tree.write("c/ZOLT/ZOLT_SYS.CFG", file);

  const Outcome run = zolt({"check", "C:\\ZOLT"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, lines_of({
      "settings: configEditor ' vi ' is read as 'vi' (the menu drops the blanks at its ends)",
      "settings: selectionColour '21' is read as 5",
      "settings: workEditor is empty; the environment settings are not saved without a work editor",
      "settings: timedLaunch 'abc': the timed launch is the time hh:mm followed by the page digit and the number digit "
      "(1 to 9, 0 for 10), such as '00:0011'",
      "entry 1 (kind six): kind 6 is taken as 2 (batch)",
      "entry 2 (lower case): directory 'c:\\app' is read in upper case, as 'C:\\APP'",
      "entry 2 (lower case): extension 'app' is read in upper case, as 'APP'",
      "entry 2 (lower case): shortcut letter q is read in upper case, as Q",
      "entry 3 (dummy with a folder): a dummy title has no directory; the menu drops 'C:\\APP'",
      "entry 3 (dummy with a folder): a dummy title has no extension; the menu drops 'APP'",
      "entry 3 (dummy with a folder): a dummy title has no shortcut letter; the menu drops it",
      "entry 4 (kind four): kind 4 is no launch kind; the menu takes the entry as empty",
      "entry 5 (deleted, not blank): an empty entry (kind 0) that holds values; the menu drops them",
      "entry 6 (zol with devices): only a batch entry loads devices; the menu drops the devices selected",
      "entry 6 (zol with devices): extension 'BAT': the registration refuses it: the extensions SYS, BAT, EXE, COM, "
      "that of the temporary start-up files and any holding one of * ? \\ / . , : + = > < are refused",
      "entry 6 (zol with devices): CONFIG file C:\\APP\\CONFIG.BAT not found",
      "entry 6 (zol with devices): system file C:\\IO.SYS not found",
      "entry 6 (zol with devices): system file C:\\MSDOS.SYS not found",
      "entry 7 (): no name; the registration takes no entry without one",
      "external command 1 (SHIFT+F1): \"$$E1 $$A\" names no program",   // no work editor for $$E1
      "external command 2 (SHIFT+F2): \"$$E1 $$C\" names no program",
  }));
}

}  // namespace
}  // namespace zolt::test
