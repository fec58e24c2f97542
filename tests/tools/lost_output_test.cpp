// Output that cannot be written: every tool checks its writes and says so
// (standard output on /dev/full), a redirection to a full disk fails the
// line with the tool's status, and a pipe never runs its right side on the
// cut-short output of its left side, whether that is a command of the
// interpreter, a tool of this system or any host program (the temporary
// folder on a small file system).
//
// The small file system is a tmpfs in a mount namespace of the test's own
// (unshare, which needs no privilege where user namespaces are allowed);
// where that cannot be had, the same runs go under a file-size limit of the
// same size, whose failed writes take the same path as a full disk's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

constexpr int SMALL_KB = 16;

// How a small disk is had: a tmpfs in a namespace of our own, or a
// file-size limit (a full disk: a limit of 4 KB, so that the batch's own
// messages still fit).
enum class Small { tmpfs, file_size_limit };

bool namespaces_work() {
  static const bool work = run_process("/usr/bin/unshare", {"-rm", "/bin/true"}, {}, "/").status == 0;
  return work;
}

// Every way that works here: both where namespaces are allowed.
std::vector<Small> ways() {
  if (namespaces_work()) return {Small::tmpfs, Small::file_size_limit};
  return {Small::file_size_limit};
}

const char* way_name(Small way) { return way == Small::tmpfs ? "tmpfs" : "file-size limit"; }

// Runs program with args with the tree folder `small` holding SMALL_KB only
// (filled up first when full is set).
Outcome on_small_disk(Small way, const ToolDrives& drives, const std::string& small, bool full,
                      const std::string& program, const std::vector<std::string>& args) {
  const std::string folder = drives.tree.path(small);
  drives.tree.mkdir(small);
  std::vector<std::string> command;
  std::string runner;
  if (way == Small::tmpfs) {
    runner = "/usr/bin/unshare";
    command = {"-rm", "/bin/sh", "-c",
               "mount -t tmpfs -o size=" + std::to_string(SMALL_KB) + "k tmpfs \"$1\" || exit 120; " +
                   (full ? "head -c 1048576 /dev/zero > \"$1/FILL\" 2>/dev/null; " : "") + "shift; exec \"$@\"",
               "sh", folder, program};
  } else {
    runner = "/usr/bin/prlimit";
    command = {"--fsize=" + std::to_string(full ? 4096 : SMALL_KB * 1024), program};
  }
  command.insert(command.end(), args.begin(), args.end());
  return run_process(runner, command, drives.env(), drives.tree.path(drives.cwd));
}

// Runs a tool with its standard output on /dev/full.
Outcome to_dev_full(const ToolDrives& drives, const std::string& name, const std::vector<std::string>& args,
                    const std::string& input = {}) {
  std::vector<std::string> command = {"-c", "exec \"$0\" \"$@\" >/dev/full", bin_program(name)};
  command.insert(command.end(), args.begin(), args.end());
  return run_process("/bin/sh", command, drives.env(), drives.tree.path(drives.cwd), input);
}

// Enough files on D: that ATTRIB's listing of them is well over SMALL_KB.
void many_files(const ToolDrives& drives) {
  for (int i = 0; i < 600; ++i) drives.tree.write("d/FILES/F" + std::to_string(i) + ".TXT", "x");
}

TEST(LostOutput, EveryToolSaysWhenItsOutputCannotBeWritten) {
  ToolDrives drives;
  drives.tree.write("c/A.TXT", "x");
  drives.tree.write("c/DRV/MOUSE.COM", "\xc3");   // a resident driver: a DOS program
  drives.tree.write("c/DEV.CFG", "DEVICE=C:\\DRV\\MOUSE.COM\r\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
  } cases[] = {
      {"ATTRIB", {"C:\\*.*"}, "", 3},
      {"ATTRIB", {"C:\\DRV"}, "", 3},   // a folder named alone
      {"MORE", {}, "a line\r\n", 1},
      {"ADDDRV", {"C:\\DEV.CFG"}, "", 4},
      {"DELDRV.EXE", {}, "", 4},        // unloads what ADDDRV loaded
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome run = to_dev_full(drives, c.name, c.args, c.input);
    EXPECT_EQ(run.status, c.status);
    std::string name = c.name;
    name = name.substr(0, name.find('.'));
    EXPECT_EQ(run.err, name + ": Insufficient disk space\r\n");
  }
  // The drivers were unloaded all the same.
  EXPECT_EQ(drives.program("DELDRV.EXE", {}).out, "");
}

// A redirection onto a full disk: the tool's failure is the line's, so the
// batch can see it (it used to end with ERRORLEVEL 0 and an empty file).
TEST(LostOutput, AToolRedirectedOntoAFullDiskFailsTheLine) {
  ToolDrives drives;
  many_files(drives);
  drives.tree.write("d/LIST.BAT", "@ECHO OFF\r\nATTRIB D:\\FILES\\*.* > C:\\OUT.TXT\r\nIF ERRORLEVEL 3 ECHO failed\r\n");
  for (Small way : ways()) {
    SCOPED_TRACE(way_name(way));
    const Outcome direct =
        on_small_disk(way, drives, "c", true, bin_program("COMMAND"), {"/C", "ATTRIB D:\\FILES\\*.* > C:\\OUT.TXT"});
    EXPECT_EQ(direct.status, 3) << direct.out << direct.err;
    EXPECT_EQ(direct.err, "ATTRIB: Insufficient disk space\r\n");
    const Outcome batch = on_small_disk(way, drives, "c", true, bin_program("COMMAND"), {"/C", "D:\\LIST.BAT"});
    EXPECT_EQ(batch.out, "failed\r\n") << batch.err;
  }
}

// The temporary folder of the pipe fills up half-way through the left
// side's output: the right side (MORE) never runs, the line says why and
// fails, for a command of the interpreter, a tool and a host program alike.
TEST(LostOutput, APipeNeverRunsItsRightSideOnCutShortOutput) {
  ToolDrives drives;
  many_files(drives);
  std::string big;
  while (big.size() < 4 * SMALL_KB * 1024) big += "A LINE OF A LONG TEXT FILE THAT FILLS THE PIPE'S FILE\r\n";
  drives.tree.write("d/BIG.TXT", big);
  drives.extra = {{"TMPDIR", drives.tree.path("tmp")}};
  const char* lines[] = {
      "TYPE D:\\BIG.TXT | MORE",          // the interpreter's own
      "ATTRIB D:\\FILES\\*.* | MORE",     // a tool of this system
      "cat D:\\BIG.TXT | MORE",           // a host program
      "TYPE D:\\BIG.TXT | ATTRIB D:\\FILES\\F1.TXT | MORE",
  };
  for (Small way : ways()) {
    for (const char* line : lines) {
      SCOPED_TRACE(std::string(way_name(way)) + ": " + line);
      const Outcome run = on_small_disk(way, drives, "tmp", false, bin_program("COMMAND"), {"/C", line});
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.out, "Insufficient disk space\r\n") << "MORE must not show part of the output";
    }
  }
  // With room enough the same pipes show everything.
  drives.extra.clear();
  const Outcome whole = drives.command("ATTRIB D:\\FILES\\*.* | MORE");
  EXPECT_EQ(whole.status, 0);
  EXPECT_NE(whole.out.find("D:\\FILES\\F599.TXT"), std::string::npos);
  EXPECT_EQ(drives.command("cat D:\\BIG.TXT | MORE").out, big);
}

}  // namespace
}  // namespace zolt::test
