// The DOS commands of the interpreter (COPY, DEL, REN, MD, RD, FOR, PROMPT,
// ...) run by the real COMMAND on temporary drives: what each writes and
// what it leaves on the drives, including what the DOSBox oracle cannot
// show (hidden and system files, write-protected floppies, the questions).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

namespace fs = std::filesystem;

std::string lines(const std::vector<std::string>& ls) {
  std::string text;
  for (const auto& l : ls) text += l + "\r\n";
  return text;
}

struct CommandCase {
  const char* what;
  std::vector<std::string> batch;                                  // C:\T.BAT after @ECHO OFF
  std::string input;                                               // its standard input
  std::string out;                                                 // expected standard output
  std::vector<std::pair<std::string, std::string>> files = {};     // laid out first (tree paths)
  std::vector<std::pair<std::string, std::string>> after = {};     // tree path -> bytes ("-" : gone)
};

void run_cases(const std::vector<CommandCase>& cases, bool floppy = false) {
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.what);
    ToolDrives drives;
    std::vector<std::string> batch = {"@ECHO OFF"};
    batch.insert(batch.end(), c.batch.begin(), c.batch.end());
    drives.tree.write("c/T.BAT", lines(batch));
    for (const auto& [path, bytes] : c.files) {
      if (!path.empty() && path.back() == '/') {
        drives.tree.mkdir(path);
      } else {
        drives.tree.write(path, bytes);
      }
    }
    if (floppy) {
      drives.tree.write("protected/ON.TXT", "floppy\r\n");
      fs::permissions(drives.tree.path("protected"), fs::perms::owner_read | fs::perms::owner_exec);
      drives.extra = {{"ZOLT_DRIVES", drives.env()[0].second + ";B=" + drives.tree.path("protected") + ",fd"}};
    }
    Outcome run = drives.command("T.BAT", c.input);
    ASSERT_NE(run.status, -2) << "hung";
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.err, "");
    for (const auto& [path, bytes] : c.after) {
      if (bytes == "-") {
        EXPECT_FALSE(drives.tree.exists(path)) << path;
      } else {
        EXPECT_EQ(drives.tree.read(path), bytes) << path;
      }
    }
  }
}

const std::string COPIED1 = "        1 file(s) copied\r\n";
const std::string COPIED0 = "        0 file(s) copied\r\n";

TEST(DosCommands, CopyAsDosCopies) {
  run_cases({
      {"wildcards name each file with the folder as written", {"COPY SUB\\*.TXT D:\\WORK"}, "",
       "SUB\\A.TXT\r\nSUB\\B.TXT\r\n        2 file(s) copied\r\n",
       {{"c/SUB/A.TXT", "a"}, {"c/SUB/B.TXT", "b"}, {"c/SUB/C.DAT", "c"}},
       {{"d/WORK/A.TXT", "a"}, {"d/WORK/B.TXT", "b"}, {"d/WORK/C.DAT", "-"}}},
      {"a folder as the source stands for its files", {"COPY SUB D:\\WORK\\"}, "",
       "SUB\\A.TXT\r\n" + COPIED1, {{"c/SUB/A.TXT", "a"}}, {{"d/WORK/A.TXT", "a"}}},
      {"wildcards in the new name", {"COPY *.TXT *.BAK"}, "", "A.TXT\r\n" + COPIED1, {{"c/A.TXT", "a"}},
       {{"c/A.BAK", "a"}}},
      {"no destination: the current folder, so onto itself", {"CD SUB", "COPY C:\\A.TXT", "COPY A.TXT"}, "",
       COPIED1 + "File cannot be copied onto itself\r\n" + COPIED0, {{"c/A.TXT", "a"}, {"c/SUB/", ""}},
       {{"c/SUB/A.TXT", "a"}}},
      {"+ appends to the first source when no destination is given", {"COPY A.TXT+B.TXT"}, "",
       "A.TXT\r\nB.TXT\r\n" + COPIED1, {{"c/A.TXT", "a\r\n"}, {"c/B.TXT", "b\r\n"}},
       {{"c/A.TXT", "a\r\nb\r\n\x1a"}}},
      {"/A reads to the end-of-file mark and writes one", {"COPY Z.TXT /A ZA.TXT", "COPY /B Z.TXT ZB.TXT"}, "",
       COPIED1 + COPIED1, {{"c/Z.TXT", "a\x1a" "b"}}, {{"c/ZA.TXT", "a\x1a"}, {"c/ZB.TXT", "a\x1a" "b"}}},
      {"a later source that is the destination is lost", {"COPY A.TXT+B.TXT B.TXT"}, "",
       "A.TXT\r\nB.TXT\r\nContent of destination lost before copy\r\n" + COPIED1,
       {{"c/A.TXT", "a"}, {"c/B.TXT", "b"}}, {{"c/B.TXT", "a\x1a"}}},
      {"the touch: COPY /B FILE+,, keeps the bytes", {"COPY /B A.TXT+,,"}, "", "A.TXT\r\n" + COPIED1,
       {{"c/A.TXT", "a"}}, {{"c/A.TXT", "a"}}},
      {"CON as source and destination", {"COPY CON NOTE.TXT", "COPY NOTE.TXT CON"}, "line one\r\nline two\r\n",
       COPIED1 + "line one\r\nline two\r\n" + COPIED1, {}, {{"c/NOTE.TXT", "line one\r\nline two\r\n"}}},
      {"NUL takes everything", {"COPY A.TXT NUL"}, "", COPIED1, {{"c/A.TXT", "a"}}, {}},
      {"/-Y asks in a batch: No, then Yes, then All", {"COPY A.TXT B.TXT /-Y", "COPY A.TXT B.TXT /-Y",
                                                        "COPY *.TXT D:\\WORK /-Y"},
       "nya",
       "Overwrite B.TXT (Yes/No/All)?N\r\n" + COPIED0 + "Overwrite B.TXT (Yes/No/All)?Y\r\n" + COPIED1 +
           "A.TXT\r\nOverwrite D:\\WORK\\A.TXT (Yes/No/All)?A\r\nB.TXT\r\n        2 file(s) copied\r\n",
       {{"c/A.TXT", "a"}, {"c/B.TXT", "b"}, {"d/WORK/A.TXT", "x"}, {"d/WORK/B.TXT", "y"}},
       {{"c/B.TXT", "a"}, {"d/WORK/A.TXT", "a"}, {"d/WORK/B.TXT", "a"}}},
      {"COPYCMD=/-Y asks too, and /Y on the line wins", {"SET COPYCMD=/-Y", "COPY A.TXT B.TXT", "COPY A.TXT B.TXT /Y"},
       "n", "Overwrite B.TXT (Yes/No/All)?N\r\n" + COPIED0 + COPIED1, {{"c/A.TXT", "a"}, {"c/B.TXT", "b"}},
       {{"c/B.TXT", "a"}}},
      {"a missing folder on the way", {"COPY A.TXT NODIR\\B.TXT", "COPY A.TXT NODIR\\"}, "",
       "Path not found\r\n" + COPIED0 + "Invalid directory\r\n" + COPIED0, {{"c/A.TXT", "a"}}, {}},
      {"names whose last byte is 5Ch", {"MD ソ", "COPY 表.TXT ソ", "COPY ソ\\表.TXT 表"}, "",
       COPIED1 + COPIED1, {{u8s(u8"c/表.TXT"), "hyo"}}, {{u8s(u8"c/ソ/表.TXT"), "hyo"}, {u8s(u8"c/表"), "hyo"}}},
      {"a missing source, and a bad switch", {"COPY NONE.TXT X.TXT", "COPY A.TXT B.TXT /Q"}, "",
       "File not found - NONE.TXT\r\n" + COPIED0 + "Invalid switch - /Q\r\n", {{"c/A.TXT", "a"}}, {}},
  });
}

TEST(DosCommands, DelRenMdRdAndTruename) {
  run_cases({
      {"DEL *.* asks until Y or N", {"DEL *.*", "DIR"}, "maybe\r\ny\r\n",
       "All files in directory will be deleted!\r\nAre you sure (Y/N)?maybe\r\n"
       "All files in directory will be deleted!\r\nAre you sure (Y/N)?y\r\n"
       "\r\n Directory of C:\\\r\n\r\nSUB" + std::string(9, ' ') + "       <DIR>\r\n        0 file(s)              0 bytes\r\n",
       {{"c/A.TXT", "a"}, {"c/SUB/B.TXT", "b"}}, {{"c/A.TXT", "-"}, {"c/T.BAT", "-"}, {"c/SUB/B.TXT", "b"}}},
      {"DEL of a folder empties it after asking", {"DEL SUB"}, "n\r\n",
       "All files in directory will be deleted!\r\nAre you sure (Y/N)?n\r\n", {{"c/SUB/B.TXT", "b"}},
       {{"c/SUB/B.TXT", "b"}}},
      {"DEL /P asks for each file", {"DEL *.TXT /P"}, "yn",
       "C:\\A.TXT,    Delete (Y/N)?Y\r\nC:\\B.TXT,    Delete (Y/N)?N\r\n", {{"c/A.TXT", "a"}, {"c/B.TXT", "b"}},
       {{"c/A.TXT", "-"}, {"c/B.TXT", "b"}}},
      {"DEL of nothing", {"DEL NONE.*", "DEL"}, "", "File not found\r\nRequired parameter missing\r\n"},
      {"REN: a new spelling of the same name, a missing file", {"REN abc.txt ABC.TXT", "REN NONE.TXT X.TXT"}, "",
       "Duplicate file name or file not found\r\n", {{"c/abc.txt", "x"}}, {{"c/ABC.TXT", "x"}, {"c/abc.txt", "-"}}},
      {"REN with ? in the new name", {"REN A?.TXT B?.DAT"}, "", "", {{"c/A1.TXT", "1"}, {"c/A2.TXT", "2"}},
       {{"c/B1.DAT", "1"}, {"c/B2.DAT", "2"}}},
      {"MD of a path whose folder is missing", {"MD NO\\SUB", "MD", "MD A B"}, "",
       "Unable to create directory\r\nRequired parameter missing\r\nToo many parameters - B\r\n"},
      {"RD of the current folder", {"CD SUB", "RD \\SUB", "CD \\", "RD SUB", "IF NOT EXIST SUB\\NUL ECHO gone"}, "",
       "Attempt to remove current directory - \\SUB\r\ngone\r\n", {{"c/SUB/", ""}}},
      {"TRUENAME", {"CD SUB", "TRUENAME", "TRUENAME ..\\x.txt", "TRUENAME Q:X", "TRUENAME NO\\X"}, "",
       "C:\\SUB\r\nC:\\x.txt\r\nInvalid drive specification\r\nPath not found\r\n", {{"c/SUB/", ""}}},
      {"drives: not ready and unknown", {"COPY A:X.TXT C:\\", "DEL A:\\*.TXT", "MD Q:\\X", "DIR A:"}, "",
       "Not ready reading drive A\r\n" + COPIED0 + "Not ready reading drive A\r\nInvalid drive specification\r\n"
       "Not ready reading drive A\r\n"},
  });
}

TEST(DosCommands, AWriteProtectedFloppyTakesNothingAlsoFromRoot) {
  run_cases({
      {"COPY, DEL, REN, MD and RD on drive B",
       {"COPY A.TXT B:\\", "DEL B:\\ON.TXT", "REN B:\\ON.TXT X.TXT", "MD B:\\NEW", "RD B:\\NEW", "TYPE B:\\ON.TXT",
        "COPY B:\\ON.TXT C:\\"},
       "",
       "Write protect error writing drive B\r\n" + COPIED0 +
           "Write protect error writing drive B\r\nWrite protect error writing drive B\r\n"
           "Write protect error writing drive B\r\nInvalid path, not directory,\r\nor directory not empty\r\n"
           "floppy\r\n" + COPIED1,
       {{"c/A.TXT", "a"}}, {{"protected/ON.TXT", "floppy\r\n"}, {"protected/A.TXT", "-"}, {"c/ON.TXT", "floppy\r\n"}}},
  }, true);
}

TEST(DosCommands, HiddenSystemAndReadOnlyFilesAsDosTreatsThem) {
  ToolDrives drives;
  drives.tree.write("c/H.TXT", "hidden");
  drives.tree.write("c/S.TXT", "system");
  drives.tree.write("c/N.TXT", "normal");
  drives.tree.write("c/R.TXT", "read-only");
  drives.tree.write("c/ONLY/H.TXT", "hidden");
  drives.tree.write("c/D/H.TXT", "old");
  if (drives.program("ATTRIB", {"+H", "H.TXT"}).status != 0 || drives.program("ATTRIB", {"+S", "S.TXT"}).status != 0 ||
      drives.program("ATTRIB", {"+H", "ONLY\\H.TXT"}).status != 0 ||
      drives.program("ATTRIB", {"+H", "D\\H.TXT"}).status != 0) {
    GTEST_SKIP() << "no user xattrs here";
  }
  fs::permissions(drives.tree.path("c/R.TXT"), fs::perms::owner_read);
  drives.tree.write("c/T.BAT", lines({"@ECHO OFF", "MD SAVE", "COPY *.TXT SAVE", "COPY H.TXT X.TXT", "COPY N.TXT D\\H.TXT",
                                      "FOR %%F IN (*.TXT) DO ECHO for %%F", "RD ONLY", "REN *.TXT *.OLD",
                                      "DEL *.OLD"}));
  Outcome run = drives.command("T.BAT");
  EXPECT_EQ(run.out, "N.TXT\r\nR.TXT\r\n        2 file(s) copied\r\nFile not found - H.TXT\r\n" + COPIED0 +
                         "Access denied\r\n" + COPIED0 +
                         "for N.TXT\r\nfor R.TXT\r\nInvalid path, not directory,\r\nor directory not empty\r\n"
                         "Access denied\r\n");
  // Hidden and system files were neither renamed nor deleted; the
  // read-only file was renamed (DOS allows it) and not deleted.
  for (const char* kept : {"c/H.TXT", "c/S.TXT", "c/R.OLD", "c/ONLY/H.TXT", "c/SAVE/R.TXT"}) {
    EXPECT_TRUE(drives.tree.exists(kept)) << kept;
  }
  EXPECT_EQ(drives.tree.read("c/D/H.TXT"), "old");
  EXPECT_FALSE(drives.tree.exists("c/N.OLD"));
  // The copy of a read-only file can be written.
  struct stat st {};
  ASSERT_EQ(::stat(drives.tree.path("c/SAVE/R.TXT").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
}

TEST(DosCommands, ForPromptAndTheSmallCommands) {
  run_cases({
      {"FOR with ECHO ON shows each command with the prompt",
       {"ECHO ON", "@FOR %%F IN (A B) DO ECHO %%F", "@ECHO OFF"}, "", "C:\\>ECHO A\r\nA\r\nC:\\>ECHO B\r\nB\r\n"},
      {"FOR cannot be nested, but a CALLed batch may use its own",
       {"FOR %%A IN (1) DO FOR %%B IN (2) DO ECHO %%B", "FOR %%A IN (1 2) DO CALL SUB.BAT %%A"}, "",
       "FOR cannot be nested\r\n1x\r\n1y\r\n2x\r\n2y\r\n",
       {{"c/SUB.BAT", "@ECHO OFF\r\nFOR %%B IN (x y) DO ECHO %1%%B\r\n"}}},
      {"a found name is data: no redirection, no pipe", {"FOR %%F IN (*.TXT) DO ECHO %%F"}, "",
       "a>b.TXT\r\nc|d.TXT\r\n", {{"c/a>b.TXT", "x"}, {"c/c|d.TXT", "x"}}, {{"c/b.TXT", "-"}}},
      {"a loop of ECHO writes in its place among what other commands and programs write",
       {"FOR %%C IN (ECHO.a SORT ECHO.b VER ECHO.c) DO %%C", "FOR %%F IN (1 2) DO ECHO %%F>>L.TXT", "TYPE L.TXT"},
       "z\r\ny\r\n", "a\r\ny\r\nz\r\nb\r\n\r\nMS-DOS Version 5.00\r\nc\r\n1\r\n2\r\n"},
      {"GOTO in the command ends the loop", {"FOR %%F IN (1 2 3) DO GOTO END", "ECHO skipped", ":END", "ECHO end"},
       "", "end\r\n"},
      {"a FOR that is not one", {"FOR %%F (1) DO ECHO x", "FOR"}, "", "Syntax error\r\nSyntax error\r\n"},
      {"PROMPT sets the prompt of the echoed lines, and PROMPT alone gives $P$G back",
       {"PROMPT [$N]$G", "ECHO ON", "REM one", "@PROMPT", "REM two", "@ECHO OFF"}, "",
       "[C]>REM one\r\nC:\\>REM two\r\n"},
      {"VER, BREAK and VERIFY", {"VER", "BREAK", "BREAK ON", "BREAK", "VERIFY", "VERIFY x"}, "",
       "\r\nMS-DOS Version 5.00\r\nBREAK is off\r\nBREAK is on\r\nVERIFY is off\r\nMust specify ON or OFF\r\n"},
      {"DATE and TIME refuse to set the host's clock", {"DATE 01-01-90", "TIME 12:00"}, "",
       "The host's clock is not COMMAND's to set: change the date and time on the host\r\n"
       "The host's clock is not COMMAND's to set: change the date and time on the host\r\n"},
      {"LH and LOADHIGH run the program", {"LOADHIGH ECHO y", "LH /L:1,4096 /S SUB.BAT x"}, "", "y\r\nsub x\r\n",
       {{"c/SUB.BAT", "@ECHO sub %1\r\n"}}},
  });
}

// A loop of ECHO writes its output in large pieces: output that a pipe's
// file cannot take is still said as DOS says it, and the right side does
// not run on part of it.
TEST(DosCommands, ForOutputLostOnTheWayIntoAPipeIsReported) {
  ToolDrives drives;
  for (int i = 0; i < 400; ++i) drives.tree.write("c/" + std::to_string(1000 + i) + std::string(200, 'n') + ".TXT", "");
  drives.tree.write("c/T.BAT", lines({"@ECHO OFF", "FOR %%F IN (*.TXT) DO ECHO %%F | MORE > C:\\SHOWN.TXT",
                                      "IF ERRORLEVEL 1 ECHO level 1"}));
  drives.tree.mkdir("d/tmp");
  drives.extra = {{"TMPDIR", drives.tree.path("d/tmp")}};
  Outcome run = run_process("/usr/bin/prlimit", {"--fsize=65536", bin_program("COMMAND"), "/C", "T.BAT"},
                            drives.env(), drives.tree.path("c"));
  EXPECT_EQ(run.out, "Insufficient disk space\r\nlevel 1\r\n");
  EXPECT_FALSE(drives.tree.exists("c/SHOWN.TXT"));
}

TEST(DosCommands, DateTimeVolAndForAtThePrompt) {
  ToolDrives drives;
  Outcome date = drives.command("DATE", "\r\n");
  EXPECT_TRUE(std::regex_match(date.out, std::regex("Current date is (Sun|Mon|Tue|Wed|Thu|Fri|Sat) "
                                                    "\\d\\d-\\d\\d-\\d{4}\r\nEnter new date \\(mm-dd-yy\\): \r\n")))
      << date.out;
  Outcome time = drives.command("TIME", "9:00\r\n");
  EXPECT_TRUE(std::regex_match(time.out, std::regex("Current time is [ 1]\\d:\\d\\d:\\d\\d\\.\\d\\d[ap]\r\n"
                                                    "Enter new time: 9:00\r\nThe host's clock .*\r\n")))
      << time.out;
  EXPECT_EQ(time.status, 1);
  Outcome vol = drives.command("VOL D:");
  EXPECT_TRUE(std::regex_match(vol.out, std::regex("\r\n Volume in drive D has no label\r\n"
                                                   " Volume Serial Number is [0-9A-F]{4}-[0-9A-F]{4}\r\n")))
      << vol.out;
  EXPECT_EQ(drives.command("VOL D:").out, vol.out);   // the same each time
  EXPECT_EQ(drives.command("VOL A:").out, "Not ready reading drive A\r\n");
  // %V at the prompt, and the prompt's echo of each command.
  drives.tree.write("c/ONE.DAT", "");
  EXPECT_EQ(drives.command("FOR %F IN (*.DAT) DO ECHO [%F]").out, "C:\\>ECHO [ONE.DAT]\r\n[ONE.DAT]\r\n");
}

}  // namespace
}  // namespace zolt::test
