// The command interpreter, run as the real COMMAND program on temporary
// drives.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/programs/more.h"

#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

std::string lines(const std::vector<std::string>& ls) {
  std::string text;
  for (const auto& l : ls) text += l + "\r\n";
  return text;
}

struct BatchCase {
  const char* what;
  std::vector<std::string> batch;         // C:\T.BAT
  std::string args;                       // after "T.BAT"
  std::string out;                        // expected standard output
  std::vector<std::pair<std::string, std::string>> files = {};   // extra files (relative to the tree)
};

TEST(CommandInterpreter, BatchFilesDoWhatTheirCommandsSay) {
  const std::vector<BatchCase> cases = {
      {"echo on shows each line with the prompt, ECHO OFF too",
       {"ECHO hi", "ECHO OFF", "ECHO quiet"}, "",
       "C:\\>ECHO hi\r\nhi\r\nC:\\>ECHO OFF\r\nquiet\r\n"},
      {"@ hides the line itself", {"@ECHO OFF", "ECHO hi", "ECHO", "ECHO."}, "",
       "hi\r\nECHO is off\r\n\r\n"},
      {"drive change and CD", {"@ECHO OFF", "D:", "CD WORK", "CD", "CD C:", "CD ..", "CD", "C:", "CD"}, "",
       "D:\\WORK\r\nC:\\\r\nD:\\\r\nC:\\\r\n"},
      {"SET and %NAME%, %% and a removed variable",
       {"@ECHO OFF", "SET Greeting=hello world", "ECHO [%GREETING%] [%greeting%] 100%%", "SET GREETING=",
        "ECHO [%GREETING%]"},
       "", "[hello world] [hello world] 100%\r\n[]\r\n"},
      {"PATH is shown, used and cleared",
       {"@ECHO OFF", "PATH C:\\TOOLS", "PATH", "CALL HELLO", "PATH ;", "PATH"}, "",
       "PATH=C:\\TOOLS\r\nfrom tools\r\nNo Path\r\n",
       {{"c/TOOLS/HELLO.BAT", "@ECHO from tools\r\n"}}},
      {"CALL returns, a batch without CALL does not",
       {"@ECHO OFF", "CALL SUB.BAT one", "ECHO back", "SUB.BAT two", "ECHO never"}, "",
       "sub one\r\nback\r\nsub two\r\n", {{"c/SUB.BAT", "@ECHO sub %1\r\n"}}},
      {"GOTO finds its label without regard to case",
       {"@ECHO OFF", "GOTO Skip", "ECHO no", ":SKIP", "ECHO yes"}, "", "yes\r\n"},
      {"IF EXIST, NOT, == and ERRORLEVEL",
       {"@ECHO OFF", "IF EXIST C:\\T.BAT ECHO a", "IF NOT EXIST C:\\NONE ECHO b", "IF EXIST C:\\NONE ECHO c",
        "IF \"%1\"==\"\" ECHO d", "IF x==y ECHO no", "IF ERRORLEVEL 1 ECHO no", "false", "IF ERRORLEVEL 1 ECHO e",
        "IF EXIST D:\\WORK\\NUL ECHO f"},
       "", "a\r\nb\r\nd\r\ne\r\nf\r\n"},
      {">NUL, > and >> with TYPE",
       {"@ECHO OFF", "ECHO hidden >NUL", "ECHO one>out.txt", "ECHO two>>OUT.TXT", "TYPE Out.Txt"}, "",
       "one\r\ntwo\r\n"},
      {"SHIFT and %0", {"@ECHO OFF", "ECHO %0 %1", "SHIFT", "ECHO %1 %2"}, " a b c", "T.BAT a\r\nb c\r\n"},
      {"Shift-JIS text passes through", {"@ECHO OFF", "ECHO 日本語の行"}, "", "日本語の行\r\n"},
      {"< gives a program its input, CON is the console",
       {"@ECHO OFF", "cat <IN.TXT", "ECHO to the console >CON"}, "", "input text\r\nto the console \r\n",
       {{"c/IN.TXT", "input text\r\n"}}},
      {"DIR lists the matching entries", {"@ECHO OFF", "DIR SUB\\*.TXT"}, "",
       "\r\n Directory of C:\\SUB\r\n\r\nONE.TXT" + std::string(16, ' ') + "3\r\n" + std::string(8, ' ') +
           "1 file(s)" + std::string(14, ' ') + "3 bytes\r\n",
       {{"c/SUB/ONE.TXT", "abc"}, {"c/SUB/TWO.DAT", "x"}}},
      {"DIR of a file whose last character ends in 5Ch (表) lists that file alone", {"@ECHO OFF", "DIR SUB\\表"}, "",
       "\r\n Directory of C:\\SUB\r\n\r\n表" + std::string(21, ' ') + "2\r\n" + std::string(8, ' ') +
           "1 file(s)" + std::string(14, ' ') + "2 bytes\r\n",
       {{u8s(u8"c/SUB/表"), "ab"}, {u8s(u8"c/SUB/表X.TXT"), "x"}}},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    ToolDrives drives;
    drives.tree.write("c/T.BAT", lines(c.batch));
    for (const auto& [path, bytes] : c.files) drives.tree.write(path, bytes);
    Outcome run = drives.command("T.BAT" + c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CommandInterpreter, PipesRedirectionsAndNamesAsOnDos) {
  const std::vector<BatchCase> cases = {
      {"TYPE F | MORE shows the file", {"@ECHO OFF", "TYPE F.TXT | MORE"}, "", "one\r\ntwo\r\n",
       {{"c/F.TXT", "one\r\ntwo\r\n"}}},
      {"a pipe of three stages; the right side reads what the left one wrote",
       {"@ECHO OFF", "ECHO piped|cat | MORE", "ECHO after"}, "", "piped\r\nafter\r\n"},
      {"a \"|\" in quotes or as the second byte of ポ is no pipe", {"@ECHO OFF", "ECHO \"x|y\"", "ECHO ポ"}, "",
       "\"x|y\"\r\nポ\r\n"},
      {"a redirection before the command", {"@ECHO OFF", ">OUT.TXT ECHO x", "> OUT.TXT ECHO y", "TYPE OUT.TXT"},
       "", "y\r\n"},
      {"a redirection alone makes an empty file", {"@ECHO OFF", ">EMPTY.TXT", "IF EXIST EMPTY.TXT ECHO made"}, "",
       "made\r\n"},
      {"CD straight before a redirection", {"@ECHO OFF", "CD>CD.TXT", "TYPE CD.TXT"}, "", "C:\\\r\n"},
      {"a label with blanks after the colon", {"@ECHO OFF", "GOTO SKIP", "ECHO no", ":  SKIP", "ECHO yes"}, "",
       "yes\r\n"},
      {"error messages go to standard output, so > catches them",
       {"@ECHO OFF", "DIR NONE.TXT >LOG.TXT", "NOSUCH >>LOG.TXT", "TYPE LOG.TXT"}, "",
       "\r\n Directory of C:\\\r\n\r\nFile not found\r\nBad command or file name\r\n"},
      {"SET NAME = value keeps the blanks of the name and the value",
       {"@ECHO OFF", "SET NAME = value", "ECHO [%NAME %][%NAME%]"}, "", "[ value][]\r\n"},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.what);
    ToolDrives drives;
    drives.tree.write("c/T.BAT", lines(c.batch));
    for (const auto& [path, bytes] : c.files) drives.tree.write(path, bytes);
    Outcome run = drives.command("T.BAT" + c.args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
  }
}

TEST(CommandInterpreter, HiddenAndSystemFilesAreNotFoundByIfExistAndDir) {
  ToolDrives drives;
  drives.tree.write("c/H.TXT", "x");
  drives.tree.write("c/S.TXT", "x");
  if (drives.program("ATTRIB", {"+H", "H.TXT"}).status != 0 || drives.program("ATTRIB", {"+S", "S.TXT"}).status != 0)
    GTEST_SKIP() << "no user xattrs here";
  drives.tree.write("c/T.BAT", lines({"@ECHO OFF", "IF EXIST H.TXT ECHO hidden found", "IF EXIST S.TXT ECHO system found",
                                      "IF EXIST *.TXT ECHO wildcard found", "DIR H.TXT", "DIR S.TXT"}));
  const std::string not_found = "\r\n Directory of C:\\\r\n\r\nFile not found\r\n";
  EXPECT_EQ(drives.command("T.BAT").out, not_found + not_found);
}

TEST(CommandInterpreter, MorePausesAfterEachPageForAKey) {
  int text[2], keys[2], shown[2];
  ASSERT_EQ(::pipe(text), 0);
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::pipe(shown), 0);
  std::string input;
  for (int i = 1; i <= 30; ++i) input += "line " + std::to_string(i) + "\r\n";
  input += std::string(100, 'w') + "\r\n";   // two screen lines
  ASSERT_EQ(::write(text[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(text[1]);
  ASSERT_EQ(::write(keys[1], " ", 1), 1);   // one key: the second pause finds none and goes on
  ::close(keys[1]);
  EXPECT_EQ(run_more(text[0], shown[1], keys[0]), 0);
  ::close(shown[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = ::read(shown[0], buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<std::size_t>(n));
  for (int fd : {text[0], keys[0], shown[0]}) ::close(fd);
  const std::size_t first = out.find(MORE_PROMPT);
  ASSERT_NE(first, std::string::npos) << out;
  EXPECT_EQ(out.substr(0, first).find("line 25"), std::string::npos);
  EXPECT_NE(out.substr(0, first).find("line 24\r\n"), std::string::npos);
  EXPECT_EQ(out.substr(first, std::strlen(MORE_PROMPT) + 9), std::string(MORE_PROMPT) + "\r\nline 25");
  EXPECT_NE(out.find(std::string(100, 'w')), std::string::npos);
}

// A small file system that fills up: a tmpfs where one can be mounted (as
// root), else the file-size limit.
class FullDisk {
 public:
  explicit FullDisk(const std::string& folder) : folder_(folder) {
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~FullDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

TEST(CommandInterpreter, OutputLostToAFullDiskIsReportedAndSetsErrorlevel) {
  const std::string batch = lines({"@ECHO OFF", "TYPE C:\\BIG.TXT > D:\\COPY.TXT", "IF ERRORLEVEL 1 ECHO level 1",
                                   "TYPE C:\\BIG.TXT | MORE > NUL", "IF ERRORLEVEL 1 ECHO pipe level 1"});
  for (const bool limit : {false, true}) {
    SCOPED_TRACE(limit ? "file-size limit" : "full tmpfs");
    ToolDrives drives;
    drives.tree.write("c/BIG.TXT", std::string(200 * 1024, 'x'));
    drives.tree.write("c/T.BAT", batch);
    std::optional<FullDisk> disk;
    if (!limit) {
      disk.emplace(drives.tree.path("d"));
      if (!disk->mounted()) continue;   // not root: the limit below shows the same
    }
    drives.tree.mkdir("d/tmp");
    drives.extra = {{"TMPDIR", drives.tree.path("d/tmp")}};
    Outcome run = limit ? run_process("/usr/bin/prlimit", {"--fsize=65536", bin_program("COMMAND"), "/C", "T.BAT"},
                                      drives.env(), drives.tree.path("c"))
                        : drives.command("T.BAT");
    EXPECT_EQ(run.out, "Insufficient disk space\r\nlevel 1\r\nInsufficient disk space\r\npipe level 1\r\n");
    EXPECT_EQ(run.status, 0);   // the last line, ECHO, did its work
  }
}

TEST(CommandInterpreter, UnknownCommandIsReportedAndTheBatchGoesOn) {
  ToolDrives drives;
  drives.tree.write("c/T.BAT", lines({"@ECHO OFF", "NOSUCH one two", "ECHO after"}));
  Outcome run = drives.command("T.BAT");
  // The message goes to standard output, where DOS writes it.
  EXPECT_EQ(run.out, "Bad command or file name\r\nafter\r\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(drives.command("NOSUCH").status, 1);
}

TEST(CommandInterpreter, ProgramSearchOrder) {
  ToolDrives drives;
  // The same name in the current directory, along the DOS PATH and on the
  // host PATH: the current directory wins, then the DOS PATH.
  drives.tree.write("c/RECARGS.BAT", "@ECHO current directory\r\n");
  drives.tree.write("c/TOOLS/RECARGS.BAT", "@ECHO dos path\r\n");
  drives.extra = {{"ZOLT_DOS_PATH", "C:\\TOOLS"}};
  EXPECT_EQ(drives.command("RECARGS").out, "current directory\r\n");
  std::filesystem::remove(drives.tree.path("c/RECARGS.BAT"));
  EXPECT_EQ(drives.command("RECARGS").out, "dos path\r\n");
  // With neither, the host program on the host PATH runs.
  std::filesystem::remove(drives.tree.path("c/TOOLS/RECARGS.BAT"));
  EXPECT_EQ(drives.command("RECARGS x").status, 0);
  EXPECT_NE(drives.log().find("recargs args=[x]"), std::string::npos) << drives.log();
  // The tools of this system are found in their own folder without any PATH.
  Outcome zol = drives.command("zol /?");
  EXPECT_EQ(zol.status, 0);
  EXPECT_NE(zol.out.find("Usage: ZOL"), std::string::npos);
}

TEST(CommandInterpreter, HostProgramsGetHostPathsForDosPaths) {
  ToolDrives drives;
  drives.tree.write("c/SUB/FILE.TXT", "x");
  drives.tree.write(u8s(u8"c/データ/メモ.TXT"), "x");
  drives.tree.write("c/here.txt", "x");
  const std::string c = drives.tree.path("c");
  const std::string d = drives.tree.path("d");
  Outcome run = drives.command("recargs c:\\sub\\file.txt C:\\NEW.TXT C:\\NOFOLDER\\X.TXT hello here.txt -x /Y "
                           "D:\\WORK \"C:\\SUB\\FILE.TXT\" C:\\データ\\メモ.TXT *.TXT");
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string expected = "recargs args=[" + c + "/SUB/FILE.TXT][" + c + "/NEW.TXT][C:\\NOFOLDER\\X.TXT][hello][" +
                               c + "/here.txt][-x][/Y][" + d + "/WORK][" + c + "/SUB/FILE.TXT][" + c +
                               u8s(u8"/データ/メモ.TXT][*.TXT]");
  EXPECT_NE(drives.log().find(expected), std::string::npos) << drives.log();
}

// An argument that reaches its file through a symbolic link out of its
// drive: the program is not started (an editor given the DOS text would make
// a stray host file of that name in the current folder), the line says why
// and fails. As the menu's editors, the external commands and the shell all
// start their programs here, this holds for each of them.
TEST(CommandInterpreter, AProgramIsNotStartedOnALinkOutOfItsDrive) {
  ToolDrives drives;
  drives.tree.write("outside/dev.cfg", "DEVICE=X.SYS\r\n");
  drives.tree.mkdir("c/ZOLT");
  std::filesystem::create_symlink(drives.tree.path("outside/dev.cfg"), drives.tree.path("c/ZOLT/ZOLT_DEV.C03"));
  std::filesystem::create_symlink(drives.tree.path("outside"), drives.tree.path("c/AWAY"));
  for (const std::string line : {"recargs C:\\ZOLT\\ZOLT_DEV.C03", "recargs -w C:\\AWAY\\NEW.TXT",
                                 "touch C:\\ZOLT\\ZOLT_DEV.C03"}) {
    SCOPED_TRACE(line);
    const Outcome run = drives.command(line);
    const std::string word = line.substr(0, line.find(' '));
    const std::string arg = line.substr(line.rfind(' ') + 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Access denied - " + arg + ": a symbolic link leads out of drive C, " + word + " not started\r\n");
    EXPECT_EQ(drives.log(), "") << "not started";
    EXPECT_FALSE(drives.tree.exists("c/" + arg)) << "no stray file named after the DOS path";
  }
  EXPECT_EQ(drives.tree.read("outside/dev.cfg"), "DEVICE=X.SYS\r\n");

  // In a batch (the hand-over batch of an external command): the line fails
  // and the batch goes on.
  drives.tree.write("c/EDIT.BAT", "@ECHO OFF\r\nrecargs C:\\ZOLT\\ZOLT_DEV.C03\r\nIF ERRORLEVEL 1 ECHO refused\r\n");
  const Outcome batch = drives.command("C:\\EDIT.BAT");
  EXPECT_NE(batch.out.find("refused\r\n"), std::string::npos) << batch.out;
  EXPECT_EQ(drives.log(), "");
}

TEST(CommandInterpreter, ExpandedTextNeverChangesTheCommand) {
  ToolDrives drives;
  drives.extra = {{"EVIL1", "hi >EVIL.TXT"},
                  {"EVIL2", "a ECHO injected"},
                  {"EVIL3", "C:\\T.BAT ECHO injected"},
                  {"EVIL4", "x\"==\"x\" ECHO injected"},
                  {"EVIL5", "a | ECHO injected"}};
  drives.tree.write("c/T.BAT", lines({"@ECHO OFF", "ECHO %EVIL1%", "IF %EVIL2%==b ECHO no",
                                      "IF EXIST %EVIL3% ECHO no", "IF \"%EVIL4%\"==\"x\" ECHO no",
                                      "recargs %EVIL1%", "ECHO %EVIL5%"}));
  Outcome run = drives.command("T.BAT");
  EXPECT_EQ(run.out, "hi >EVIL.TXT\r\na | ECHO injected\r\n");
  EXPECT_FALSE(drives.tree.exists("c/EVIL.TXT"));
  // Expanded blanks still split arguments, as on DOS; ">" stays an argument.
  EXPECT_NE(drives.log().find("recargs args=[hi][>EVIL.TXT]"), std::string::npos) << drives.log();
}

TEST(CommandInterpreter, InteractiveModeRunsLinesUntilExit) {
  ToolDrives drives;
  Outcome run = run_process(bin_program("COMMAND"), {}, drives.env(), drives.tree.path("c"),
                        "D:\r\nCD WORK\r\nEXIT\r\nECHO never\r\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("C:\\>"), std::string::npos);
  EXPECT_NE(run.out.find("D:\\WORK>"), std::string::npos);
  EXPECT_EQ(run.out.find("never"), std::string::npos);
  // The end of the input ends it too.
  EXPECT_EQ(run_process(bin_program("COMMAND"), {}, drives.env(), drives.tree.path("c"), "CD\r\n").status, 0);
}

TEST(CommandInterpreter, BadBatchFilesEndCleanlyWithAMessage) {
  static const char BINARY[] = "@ECHO x\r\n\0\x01\xff\xfe DEL *.*\r\n";
  struct Case {
    const char* what;
    std::string batch;
    std::string out;       // after the message
    std::string message;   // on standard output too, before it
  };
  const std::vector<Case> cases = {
      {"binary bytes", std::string(BINARY, sizeof BINARY - 1), "",
       "Not a batch file (binary data) - T.BAT\r\n"},
      {"an unterminated quote runs to the end of the line", lines({"@ECHO OFF", "ECHO \"a > b", "recargs \"a b"}),
       "\"a > b\r\n", ""},
      {"GOTO to a missing label ends that batch only",
       lines({"@ECHO OFF", "CALL SUB.BAT", "ECHO main goes on"}), "main goes on\r\n", "Label not found\r\n"},
      {"CALL without end is bounded", lines({"@CALL T.BAT", "@ECHO unwound"}), std::string(),
       "CALL nesting too deep - T.BAT\r\n"},
      {"a missing batch file", lines({"@CALL MISSING.BAT", "@ECHO after"}), "after\r\n",
       "Bad command or file name\r\n"},
      {"redirection to a folder", lines({"@ECHO x > C:\\SUB", "@ECHO after"}), "after\r\n",
       "File creation error - C:\\SUB\r\n"},
      {"redirection from a pipe, which could wait for ever", lines({"@cat <C:\\FIFO", "@ECHO after"}), "after\r\n",
       "File not found - C:\\FIFO\r\n"},
      {"redirection onto a drive that is not ready", lines({"@ECHO x > A:\\X.TXT", "@ECHO after"}), "after\r\n",
       "Not ready writing drive A\r\n"},
      {"redirection onto a drive that does not exist", lines({"@ECHO x > Q:\\X.TXT", "@ECHO after"}), "after\r\n",
       "Invalid drive specification\r\n"},
      {"a drive that does not exist, changed to or shown by CD", lines({"@Q:", "@CD Q:", "@ECHO after"}), "after\r\n",
       "Invalid drive specification\r\nInvalid drive specification\r\n"},
      {"redirection onto a write-protected floppy, also as root", lines({"@ECHO x > B:\\X.TXT", "@ECHO after"}),
       "after\r\n", "Write protect error writing drive B\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ToolDrives drives;
    drives.tree.mkdir("c/SUB");
    ASSERT_EQ(::mkfifo(drives.tree.path("c/FIFO").c_str(), 0600), 0);
    drives.tree.write("c/SUB.BAT", lines({"@GOTO NOWHERE", "@ECHO not reached"}));
    drives.tree.write("c/T.BAT", c.batch);
    drives.tree.mkdir("protected");
    std::filesystem::permissions(drives.tree.path("protected"), std::filesystem::perms::owner_read |
                                                                   std::filesystem::perms::owner_exec);
    drives.extra = {{"ZOLT_DRIVES", drives.env()[0].second + ";B=" + drives.tree.path("protected") + ",fd"}};
    Outcome run = drives.command("T.BAT");
    ASSERT_NE(run.status, -2) << "hung";
    std::string out = run.out;
    if (std::string(c.what) == "CALL without end is bounded") {
      // Every level goes on after its CALL once the deepest one is refused.
      EXPECT_EQ(out, c.message + [] {
        std::string s;
        for (int i = 0; i < 32; ++i) s += "unwound\r\n";
        return s;
      }());
    } else {
      EXPECT_EQ(out, c.message + c.out);
    }
    EXPECT_EQ(run.err, "");
  }
}

TEST(CommandInterpreter, ReadOnlyFilesAreNotOverwrittenByRedirection) {
  ToolDrives drives;
  drives.tree.write("c/KEEP.TXT", "kept\r\n");
  std::filesystem::permissions(drives.tree.path("c/KEEP.TXT"), std::filesystem::perms::owner_read);
  Outcome run = drives.command("ECHO lost>KEEP.TXT");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "Access denied - KEEP.TXT\r\n");
  EXPECT_EQ(drives.tree.read("c/KEEP.TXT"), "kept\r\n");
}

}  // namespace
}  // namespace zolt::test
