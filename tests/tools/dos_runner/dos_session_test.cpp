// One DOS session per interpreter: a resident program one line loads serves
// the next, the drivers ADDDRV recorded run before the next DOS program, the
// folder a DOS program leaves carries back; the console as DOS gives it
// (standard error, an input that ends, the text screen, a full disk); an
// emulator ended from outside; template runners, with stand-in scripts.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/dos_runner/dos_runner.h"
#include "tools/dos_runner/dos_runs.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

constexpr const char* HELLO_LINE = "Hello from DOS: HELLO.COM runs in the DOS emulator.\r\n";

TEST_F(DosRuns, AResidentProgramServesTheNextLinesOfTheRunAndNoOtherRun) {
  drives.tree.write("d/WORK/FIND.BAT", "FINDTSR\r\nIF ERRORLEVEL 1 ECHO found from the called batch\r\n");
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nTSR\r\nECHO a host line between\r\nrecargs between\r\n"
                                    "FINDTSR\r\nIF ERRORLEVEL 1 ECHO found\r\nCALL FIND\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.out,
            "TSR.COM stays resident on INT 61h\r\na host line between\r\nTSR.COM is resident\r\nfound\r\n"
            "TSR.COM is resident\r\nfound from the called batch\r\n")
      << r.err;
  EXPECT_NE(drives.log().find("[between]"), std::string::npos);
  Outcome other = drives.command("FINDTSR");
  EXPECT_EQ(other.out, "TSR.COM is not resident\r\n");
  EXPECT_EQ(other.status, 0);
  EXPECT_FALSE(work_folders_left());
}

TEST_F(DosRuns, TheDriveAndFolderADosProgramLeavesCarryBack) {
  drives.tree.mkdir("c/Long Folder One");
  drives.tree.mkdir("d/BIN/SUB");
  std::string short_name;
  for (const auto& [host, name] : dosbox_names(drives.tree.path("c"))) {
    if (host == "Long Folder One") short_name = name;
  }
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nDOSTEST C D:\\BIN\\SUB\r\nCD\r\nDOSTEST C C:\\" + short_name +
                                        "\r\nCD\r\nD:\r\nCD\r\nDIR /W >NUL\r\nDOSTEST C D:\\\r\nCD\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.out, "D:\\BIN\\SUB\r\nC:\\Long Folder One\r\nD:\\BIN\\SUB\r\nD:\\\r\n") << r.err;
  EXPECT_EQ(r.err, "");
}

TEST_F(DosRuns, DriversAdddrvRecordsRunInTheSessionBeforeTheNextProgram) {
  drives.tree.write("c/DRV/MOUSE.SYS", "a device driver");
  drives.tree.write("c/DEV.CFG", "DEVICE=D:\\BIN\\TSR.COM\r\nDEVICE=C:\\DRV\\MOUSE.SYS /Q\r\n");
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nADDDRV C:\\DEV.CFG\r\nFINDTSR\r\nIF ERRORLEVEL 1 ECHO the driver serves\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.out,
            "D:\\BIN\\TSR.COM: loaded\r\nTSR.COM stays resident on INT 61h\r\nTSR.COM is resident\r\n"
            "the driver serves\r\n")
      << r.err;
  EXPECT_EQ(r.err,
            "C:\\DRV\\MOUSE.SYS: not loaded - a device driver cannot be loaded into the DOS emulator after its "
            "start (ZOLT_DOS_DEVLOAD can name a loader)\r\n");
  // Recorded drivers stay loaded for every DOS session until DELDRV.EXE.
  EXPECT_EQ(drives.command("FINDTSR").out, "TSR.COM stays resident on INT 61h\r\nTSR.COM is resident\r\n");
  EXPECT_EQ(drives.program("DELDRV.EXE", {}).status, 0);
  EXPECT_EQ(drives.command("FINDTSR").out, "TSR.COM is not resident\r\n");

  // With a loader named, a .SYS driver goes through it, with its parameters.
  drives.extra.push_back({"ZOLT_DOS_DEVLOAD", "D:\\BIN\\PROBE.COM"});
  Outcome loaded = drives.command("T");
  EXPECT_EQ(loaded.err, "");
  EXPECT_EQ(loaded.out.rfind("D:\\BIN\\TSR.COM: loaded\r\nC:\\DRV\\MOUSE.SYS: loaded\r\n"
                             "TSR.COM stays resident on INT 61h\r\n[ C:\\DRV\\MOUSE.SYS /Q]\r\n",
                             0),
            0u)
      << loaded.out;
  EXPECT_NE(loaded.out.find("the driver serves"), std::string::npos);
}

TEST_F(DosRuns, StandardOutputAndErrorKeepTheirPlaces) {
  Outcome apart = drives.command("DOSTEST E");
  EXPECT_EQ(apart.out, "out one\r\nout three\r\n");
  EXPECT_EQ(apart.err, "err two\r\n");
  // One descriptor for both: in the order written.
  Outcome together = run_process("/bin/sh", {"-c", "exec \"$0\" /C 'DOSTEST E' 2>&1", bin_program("COMMAND")},
                                 drives.env(), drives.tree.path(drives.cwd));
  EXPECT_EQ(together.out, "out one\r\nerr two\r\nout three\r\n");
  // A redirected standard output leaves standard error on the console.
  Outcome redirected = drives.command("DOSTEST E >C:\\OUT.TXT");
  EXPECT_EQ(drives.tree.read("c/OUT.TXT"), "out one\r\nout three\r\n");
  EXPECT_EQ(redirected.err, "err two\r\n");
}

TEST_F(DosRuns, StandardInputEndsWhereOursEndsAndNulIsEmpty) {
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nDOSTEST F <NUL\r\nDOSTEST F <C:\\IN.TXT\r\nDOSTEST F\r\n");
  drives.tree.write("c/IN.TXT", "from a file\r\n");
  Outcome r = drives.command("T", "typed ahead\r\n");
  EXPECT_EQ(r.out, "[end of input]\r\nfrom a file\r\n[end of input]\r\ntyped ahead\r\n[end of input]\r\n") << r.err;
}

TEST_F(DosRuns, AProgramThatWroteOnlyToTheScreenHasItShown) {
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nDOSTEST S\r\nDOSTEST S >C:\\OUT.TXT\r\nHELLO\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.out, std::string("Straight to the screen 日本\r\nStraight to the screen 日本\r\n") + HELLO_LINE) << r.err;
  EXPECT_EQ(drives.tree.read("c/OUT.TXT"), "");
}

TEST_F(DosRuns, OutputThatAFullDiskCannotTakeIsSaidAsDosSaysIt) {
  // Drive F on a small file system of its own, in a mount namespace of the
  // run's own (mapping the user to root where the test is not run by root).
  drives.tree.mkdir("full");
  drives.extra.push_back({"ZOLT_DRIVES", "C=" + drives.tree.path("c") + ";D=" + drives.tree.path("d") + ";F=" +
                                              drives.tree.path("full")});
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nHELLO >F:\\SMALL.TXT\r\nIF NOT ERRORLEVEL 8 ECHO small output fits\r\n"
                                    "DOSTEST B >F:\\OUT.TXT\r\nIF ERRORLEVEL 1 ECHO failed\r\n");
  std::vector<std::string> args = {"-m"};
  if (::geteuid() != 0) args.push_back("-r");
  args.insert(args.end(), {"/bin/sh", "-c", "mount -t tmpfs -o size=64k zolt-full \"$0\" && exec \"$1\" /C T",
                           drives.tree.path("full"), bin_program("COMMAND")});
  Outcome r = run_process("/usr/bin/unshare", args, drives.env(), drives.tree.path(drives.cwd));
  EXPECT_EQ(r.out, "small output fits\r\nInsufficient disk space\r\nfailed\r\n") << r.err;
}

// The host process of the DOS emulator whose command line names folder,
// or 0.
int emulator_process(const std::string& folder) {
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return 0;
  int found = 0;
  while (const dirent* e = ::readdir(proc)) {
    const int pid = std::atoi(e->d_name);
    if (pid <= 0) continue;
    std::ifstream in("/proc/" + std::string(e->d_name) + "/cmdline", std::ios::binary);
    const std::string cmdline((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (cmdline.rfind("/usr/bin/dosbox", 0) == 0 && cmdline.find(folder) != std::string::npos) found = pid;
  }
  ::closedir(proc);
  return found;
}

TEST_F(DosRuns, AnEmulatorEndedFromOutsideIsSaidAsSuch) {
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nPROBE K\r\nHELLO\r\n");
  std::atomic<bool> done{false};
  std::thread killer([&] {
    for (int i = 0; i < 600 && !done; ++i) {
      if (const int pid = emulator_process(drives.tree.path("tmp"))) {
        ::usleep(300000);
        ::kill(pid, SIGKILL);
        return;
      }
      ::usleep(50000);
    }
  });
  Outcome r = drives.command("T");
  done = true;
  killer.join();
  EXPECT_EQ(r.err, "PROBE: ended by signal 9\r\n");
  EXPECT_EQ(r.out, HELLO_LINE) << "the next line has an emulator of its own";
  EXPECT_FALSE(work_folders_left());
}

TEST_F(DosRuns, ATemplateRunnerThatRunsTheProgramItselfIsSandboxedAndItsStatusCounts) {
  drives.tree.write("decoy/SECRET.TXT", "secret\n");
  drives.tree.write("hostbin/game-runner",
                    "#!/bin/sh\necho 'runner log' >&2\necho \"words: $*\"\n"
                    "echo \"drives: ${ZOLT_DRIVES:-none}\"\n"
                    "if cat '" + drives.tree.path("decoy/SECRET.TXT") + "' >/dev/null 2>&1; then echo 'decoy: seen'; "
                    "else echo 'decoy: unseen'; fi\nexit 5\n");
  ::chmod(drives.tree.path("hostbin/game-runner").c_str(), 0755);
  drives.extra.push_back({"ZOLT_DOS_RUNNER", "game-runner {program} {argv} {folder}"});
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nHELLO a \"b c\" >C:\\OUT.TXT\r\nIF ERRORLEVEL 5 ECHO five\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.out, "five\r\n") << r.err;
  EXPECT_EQ(r.err, "runner log\n");
  EXPECT_EQ(drives.tree.read("c/OUT.TXT"), "words: D:\\WORK\\HELLO.COM a b c D:\\WORK\ndrives: none\ndecoy: unseen\n");
}

TEST_F(DosRuns, ATemplateRunnerWithTheConfigurationServesASessionAndItsLogStaysOut) {
  drives.tree.write("hostbin/noisy-dosbox",
                    "#!/bin/sh\necho 'emulator log on stdout'\necho 'emulator log on stderr' >&2\n"
                    "exec /usr/bin/dosbox \"$@\"\n");
  ::chmod(drives.tree.path("hostbin/noisy-dosbox").c_str(), 0755);
  drives.extra.push_back({"ZOLT_DOS_RUNNER", "noisy-dosbox -conf {conf}"});
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nHELLO >C:\\OUT.TXT\r\nTSR >NUL\r\nFINDTSR\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(drives.tree.read("c/OUT.TXT"), HELLO_LINE);
  EXPECT_EQ(r.out, "TSR.COM is resident\r\n") << r.err;
  EXPECT_EQ(r.err, "");
}

}  // namespace
}  // namespace zolt::test
