// The DOS runner: which files are DOS programs, what the emulator is given
// (as a table of drive maps, folders, programs and arguments), and real runs
// in DOSBox through COMMAND.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"
#include "tools/dos_runner/dos_runs.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

const std::string ELF = std::string("\x7f" "ELF\x02\x01\x01", 7);

TEST(DosRunner, DosProgramsAreTheComFilesAndTheMzExeFiles) {
  TempTree tree;
  struct Case {
    const char* name;
    std::string bytes;
    bool dos;
  };
  const std::vector<Case> cases = {
      {"PLAIN.COM", std::string("\xb4\x4c\xcd\x21", 4), true},
      {"lower.com", "any bytes", true},
      {"EMPTY.COM", "", true},
      {"HOST.COM", ELF, false},
      {"SCRIPT.COM", "#!/bin/sh\necho hi\n", false},
      {"GAME.EXE", "MZ\x90\x00", true},
      {"OLD.EXE", "ZM\x90\x00", true},
      {"TOOL.EXE", ELF, false},
      {"RUN.EXE", "#!/bin/sh\n", false},
      {"DATA.BIN", "MZ\x90\x00", false},
      {"README", "MZ", false},
  };
  for (const Case& c : cases) {
    tree.write(c.name, c.bytes);
    EXPECT_EQ(is_dos_executable(tree.path(c.name)), c.dos) << c.name;
  }
  EXPECT_FALSE(is_dos_executable(tree.path("MISSING.COM")));
}

TEST(DosRunner, DosboxNamesFollowItsShortNameRules) {
  // Each name alone in a folder, so that no other long name shares its number.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"HELLO.COM", "HELLO.COM"},          {"hello.com", "HELLO.COM"},
      {"readme.text", "README~1.TEX"},     {"a b.txt", "AB~1.TXT"},
      {".profile", "PROFIL~1"},            {"LONGFOLDERNAME", "LONGFO~1"},
      {"SHORT", "SHORT"},                  {"archive.tar.gz", "ARCHIV~1.GZ"},
  };
  for (const auto& [host, expected] : cases) {
    TempTree tree;
    tree.write(host, "");
    const auto names = dosbox_names(tree.root);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].second, expected) << host;
  }
  TempTree tree;
  tree.write("long name one", "");
  tree.write("LONGNAMETWO", "");
  std::vector<std::string> numbered;
  for (const auto& [host, name] : dosbox_names(tree.root)) numbered.push_back(name);
  std::sort(numbered.begin(), numbered.end());
  EXPECT_EQ(numbered, (std::vector<std::string>{"LONGNA~1", "LONGNA~2"}));
}

// Drives of every kind under one tree; the runner's plan is built in this
// process, from the folder the case starts in.
class PlanDrives {
 public:
  PlanDrives() {
    tree.mkdir("c/WORK");
    tree.mkdir(u8s(u8"c/ゲーム"));
    tree.mkdir("c/LONG FOLDER NAME");
    tree.mkdir("d/BIN");
    tree.mkdir("a");
    tree.mkdir(u8s(u8"ドライブ"));
    tree.mkdir("e");
    tree.mkdir("50% off");
    tree.mkdir("say\"hi\"");
    tree.write("c/WORK/HELLO.COM", "\xc3");
    tree.write("c/WORK/GAME.EXE", "MZ");
    tree.write(u8s(u8"c/ゲーム/GAME.EXE"), "MZ");
    tree.write("c/LONG FOLDER NAME/RUN.COM", "\xc3");
    tree.write("d/BIN/TOOL.EXE", "MZ");
    tree.write("c/OUT.LNK", "");
    ::symlink("/etc", tree.path("c/ETC").c_str());
    ::getcwd(saved, sizeof saved);
  }
  ~PlanDrives() {
    if (::chdir(saved) != 0) ADD_FAILURE() << "cannot go back to " << saved;
  }
  PlanDrives(const PlanDrives&) = delete;
  PlanDrives& operator=(const PlanDrives&) = delete;

  std::string with_root(std::string text) const {
    for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
      text.replace(at, 1, tree.root);
      at += tree.root.size();
    }
    return text;
  }

  TempTree tree;
  char saved[4096] = {};
};

std::vector<std::string> autoexec_lines(const std::string& config) {
  std::vector<std::string> lines;
  std::size_t at = config.find("[autoexec]\n");
  if (at == std::string::npos) return lines;
  std::string rest = config.substr(at + 11);
  std::size_t start = 0;
  while (start < rest.size()) {
    std::size_t end = rest.find('\n', start);
    lines.push_back(rest.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The request's fields: the current drive, each drive's folder (joined
// with ";"), program, tail, input, output, error, result, environment and
// screen.
std::vector<std::string> parameter_fields(const std::string& p) {
  std::vector<std::string> f;
  if (p.empty()) return f;
  f.push_back(p.substr(0, 1));
  std::size_t at = 1;
  auto asciiz = [&] {
    std::size_t end = p.find('\0', at);
    std::string field = p.substr(at, end - at);
    at = end + 1;
    return field;
  };
  std::string folders;
  for (std::string entry = asciiz(); !entry.empty(); entry = asciiz()) folders += (folders.empty() ? "" : ";") + entry;
  f.push_back(folders);
  f.push_back(asciiz());
  const std::size_t count = static_cast<unsigned char>(p[at]);
  f.push_back(p.substr(at + 1, count));
  EXPECT_EQ(p[at + 1 + count], '\r');
  at += count + 2;
  for (int i = 0; i < 6; ++i) f.push_back(asciiz());
  EXPECT_EQ(at, p.size());
  return f;
}

struct PlanCase {
  const char* what;
  std::string drives;                  // ZOLT_DRIVES, "@" = the tree
  std::string cwd;                     // host folder to start in, below the tree
  std::string word;
  std::vector<std::string> raw_args;   // DOS text, as the batch line gave them
  std::vector<std::string> mounts;     // the MOUNT lines, "@" = the tree
  std::string program;                 // as the emulator names it
  std::string folders;                 // each drive's folder, the current drive's first
  std::string tail;
  std::string refused = {};            // part of the message when it is refused
};

TEST(DosRunner, WhatTheEmulatorIsGiven) {
  const std::string all = "C=@/c;D=@/d,scsi;A=@/a,fd;B=@/b,fd640;E=@/e,other";
  const std::vector<PlanCase> cases = {
      {"each drive kind: folders, a floppy with a medium, none without, other not at all", all, "c/WORK",
       "HELLO", {},
       {"MOUNT Y \"@/work\" >NUL", "MOUNT A \"@/a\" -t floppy >NUL", "MOUNT C \"@/c\" >NUL", "MOUNT D \"@/d\" >NUL"},
       "C:\\WORK\\HELLO.COM", "C\\WORK;A\\;D\\", ""},
      {"program with its extension, arguments with blanks and quotes as given", all, "c/WORK",
       "hello.com", {"\"a  b\"", "/X", "\"say \"\"hi\"\"\"", "日本語"},
       {"MOUNT Y \"@/work\" >NUL", "MOUNT A \"@/a\" -t floppy >NUL", "MOUNT C \"@/c\" >NUL", "MOUNT D \"@/d\" >NUL"},
       "C:\\WORK\\HELLO.COM", "C\\WORK;A\\;D\\", " \"a  b\" /X \"say \"\"hi\"\"\" 日本語"},
      {"program on another drive, current folder kept", "C=@/c;D=@/d", "c/WORK", "D:\\BIN\\TOOL", {"x"},
       {"MOUNT Y \"@/work\" >NUL", "MOUNT C \"@/c\" >NUL", "MOUNT D \"@/d\" >NUL"}, "D:\\BIN\\TOOL.EXE",
       "C\\WORK;D\\", " x"},
      {"a drive folder with a Japanese name is mounted by its host path",
       u8s(u8"C=@/c;F=@/ドライブ"), "c/WORK", "GAME", {},
       {"MOUNT Y \"@/work\" >NUL", "MOUNT C \"@/c\" >NUL", u8s(u8"MOUNT F \"@/ドライブ\" >NUL")},
       "C:\\WORK\\GAME.EXE", "C\\WORK;F\\", ""},
      {"a folder name with % and blanks is written for DOSBox's start-up batch", "C=@/c;D=@/50% off", "c/WORK",
       "HELLO", {}, {"MOUNT Y \"@/work\" >NUL", "MOUNT C \"@/c\" >NUL", "MOUNT D \"@/50%% off\" >NUL"},
       "C:\\WORK\\HELLO.COM", "C\\WORK;D\\", ""},
      {"a folder name with a quote cannot be mounted", "C=@/c;D=@/say\"hi\"", "c/WORK", "HELLO", {}, {}, "", "",
       "", "Drive D cannot be given to the DOS emulator"},
      {"a folder with a long name gets DOSBox's short name", "C=@/c", "c/LONG FOLDER NAME", "RUN", {},
       {"MOUNT Y \"@/work\" >NUL", "MOUNT C \"@/c\" >NUL"}, "C:\\LONGFO~1\\RUN.COM", "C\\LONGFO~1", ""},
      {"a Japanese folder name cannot be reached in DOSBox", "C=@/c", u8s(u8"c/ゲーム"), "GAME", {}, {}, "",
       "", "", "cannot be reached in the DOS emulator"},
      {"a Japanese-named file among the arguments is refused as a Japanese folder is", "C=@/c", "c/WORK", "HELLO",
       {"..\\ゲーム\\GAME.EXE"}, {}, "", "", "",
       "..\\ゲーム\\GAME.EXE cannot be reached in the DOS emulator: it takes only ASCII names"},
      {"so is a file to be made in a Japanese-named folder", "C=@/c", "c/WORK", "HELLO", {"C:\\ゲーム\\NEW.TXT"}, {},
       "", "", "", "C:\\ゲーム\\NEW.TXT cannot be reached in the DOS emulator"},
      {"a path that climbs out of its drive", "C=@/c", "c/WORK", "HELLO", {"..\\..\\ETC\\PASSWD"}, {}, "", "",
       "", "Path leaves its drive - ..\\..\\ETC\\PASSWD"},
      {"a path through a link out of the drive", "C=@/c", "c/WORK", "HELLO", {"C:\\ETC\\PASSWD"}, {}, "", "",
       "", "Path leaves its drive - C:\\ETC\\PASSWD"},
      {"the current drive is of kind other", "C=@/c,other;D=@/d", "c/WORK", "D:\\BIN\\TOOL", {}, {}, "", "",
       "", "cannot reach (a drive of kind other"},
      {"a program on a floppy without a medium", "C=@/c;B=@/b,fd640", "c/WORK", "B:\\GAME.EXE", {}, {}, "",
       "", "", "cannot reach (no medium)"},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    PlanDrives drives;
    ASSERT_EQ(::chdir(drives.tree.path(c.cwd).c_str()), 0);
    std::string error;
    auto map = DriveMap::parse(drives.with_root(c.drives), drives.tree.root, error);
    ASSERT_TRUE(map) << error;
    Dos dos(*map);
    DosProgram program;
    program.word = c.word;
    program.raw_args = c.raw_args;
    for (std::string a : c.raw_args) {
      std::erase(a, '"');
      program.args.push_back(a);
    }
    auto found = dos.find_program(c.word);
    program.host_path = found ? *found : drives.tree.path("b/GAME.EXE");
    DosRunnerSettings settings;
    auto plan = plan_dos_run(dos, program, settings, drives.tree.path("work"), DosRunForm{}, error);
    if (!c.refused.empty()) {
      EXPECT_FALSE(plan);
      EXPECT_NE(error.find(c.refused), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(plan) << error;
    std::vector<std::string> expected = {"@ECHO OFF"};
    for (const std::string& m : c.mounts) expected.push_back(drives.with_root(m));
    expected.push_back("Z:\\CONFIG -securemode >NUL");
    expected.push_back("Y:\\ZOLTRUN.COM Y:\\ZOLTRUN.PRM");
    expected.push_back("EXIT");
    EXPECT_EQ(autoexec_lines(plan->config), expected);
    // The fields: the current drive's folder comes with the other drives'
    // in letter order; the table lists it first.
    std::vector<std::string> fields = parameter_fields(plan->parameters);
    ASSERT_EQ(fields.size(), 10u);
    std::vector<std::string> folders, listed;
    for (std::size_t at = 0; at <= fields[1].size();) {
      std::size_t cut = fields[1].find(';', at);
      if (cut == std::string::npos) cut = fields[1].size();
      folders.push_back(fields[1].substr(at, cut - at));
      at = cut + 1;
    }
    for (std::size_t at = 0; at <= c.folders.size();) {
      std::size_t cut = c.folders.find(';', at);
      if (cut == std::string::npos) cut = c.folders.size();
      listed.push_back(c.folders.substr(at, cut - at));
      at = cut + 1;
    }
    EXPECT_EQ(fields[0], listed[0].substr(0, 1));
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(folders, listed);
    EXPECT_EQ(fields[2], c.program);
    EXPECT_EQ(fields[3], c.tail);
    EXPECT_EQ((std::vector<std::string>(fields.begin() + 4, fields.end())),
              (std::vector<std::string>{"Y:\\INPUT.TXT", "Y:\\OUTPUT.TXT", "=", "Y:\\RESULT.TXT",
                                        "Y:\\ENVIRON.DAT", ""}));
    EXPECT_EQ(plan->argv, (std::vector<std::string>{"dosbox", "-conf", drives.tree.path("work/dosbox.conf")}));
  }
}

TEST(DosRunner, TheStandardHandlesAndTheScreenAsTheFormAsks) {
  PlanDrives drives;
  ASSERT_EQ(::chdir(drives.tree.path("c/WORK").c_str()), 0);
  std::string error;
  auto map = DriveMap::parse(drives.with_root("C=@/c"), drives.tree.root, error);
  ASSERT_TRUE(map);
  Dos dos(*map);
  DosProgram program{drives.tree.path("c/WORK/HELLO.COM"), "HELLO", {}, {}};
  struct Case {
    DosRunForm form;
    std::vector<std::string> files;   // input, output, error, result, environment, screen
  };
  const std::vector<Case> cases = {
      {{true, false, true, true},
       {"Y:\\INPUT.TXT", "Y:\\OUTPUT.TXT", "=", "Y:\\RESULT.TXT", "Y:\\ENVIRON.DAT", "Y:\\SCREEN.DAT"}},
      {{true, true, true, false},
       {"Y:\\INPUT.TXT", "Y:\\OUTPUT.TXT", "Y:\\ERROR.TXT", "Y:\\RESULT.TXT", "Y:\\ENVIRON.DAT", ""}},
      {{false, false, false, false}, {"", "", "", "Y:\\RESULT.TXT", "Y:\\ENVIRON.DAT", ""}},
  };
  for (const Case& c : cases) {
    auto plan = plan_dos_run(dos, program, DosRunnerSettings{}, drives.tree.path("work"), c.form, error);
    ASSERT_TRUE(plan) << error;
    std::vector<std::string> fields = parameter_fields(plan->parameters);
    ASSERT_EQ(fields.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(fields.begin() + 4, fields.end()), c.files);
  }
}

TEST(DosRunner, EnvironmentHoldsTheDosPathAndEveryVariable) {
  PlanDrives drives;
  ASSERT_EQ(::chdir(drives.tree.path("c/WORK").c_str()), 0);
  std::string error;
  auto map = DriveMap::parse(drives.with_root("C=@/c"), drives.tree.root, error);
  ASSERT_TRUE(map);
  Dos dos(*map);
  dos.set_env("PATH", "C:\\BIN;C:\\日本");
  dos.set_env("GREETING", "100% ポ|x");
  DosProgram program{drives.tree.path("c/WORK/HELLO.COM"), "HELLO", {}, {}};
  auto plan = plan_dos_run(dos, program, DosRunnerSettings{}, drives.tree.path("work"), DosRunForm{}, error);
  dos.unset_env("GREETING");
  ASSERT_TRUE(plan) << error;
  const std::string& env = plan->environment;
  EXPECT_EQ(env.rfind("PATH=C:\\BIN;C:\\日本", 0), 0u) << "the DOS PATH comes first";
  EXPECT_NE(env.find(std::string("\0COMSPEC=Z:\\COMMAND.COM\0", 24)), std::string::npos);
  EXPECT_NE(env.find(std::string("\0GREETING=100% ポ|x\0", 20)), std::string::npos);
  EXPECT_EQ(env.find("ZOLT_DOS_PATH"), std::string::npos);
  EXPECT_EQ(env.substr(env.size() - 2), std::string("\0\0", 2));
}

TEST(DosRunner, TemplatePlaceholdersBecomeWordsWithoutAShell) {
  PlanDrives drives;
  ASSERT_EQ(::chdir(drives.tree.path("c/WORK").c_str()), 0);
  std::string error;
  auto map = DriveMap::parse(drives.with_root("C=@/c;D=@/d"), drives.tree.root, error);
  ASSERT_TRUE(map);
  Dos dos(*map);
  DosProgram program{drives.tree.path("c/WORK/HELLO.COM"), "HELLO", {"\"a b\"", "$(x);y"}, {"a b", "$(x);y"}};
  auto plan = plan_dos_run(dos, program, DosRunnerSettings{}, drives.tree.path("work"), DosRunForm{}, error);
  ASSERT_TRUE(plan) << error;
  struct Case {
    std::string templ;
    std::vector<std::string> words;   // "@" = the tree
    std::string refused = {};
  };
  const std::vector<Case> cases = {
      {"dosbox-x -conf {conf} -set machine=pc98", {"dosbox-x", "-conf", "@/work/dosbox.conf", "-set", "machine=pc98"}},
      {"emu {program} {argv}", {"emu", "C:\\WORK\\HELLO.COM", "a b", "$(x);y"}},
      {"emu --cmd={program} {args}", {"emu", "--cmd=C:\\WORK\\HELLO.COM", "\"a b\" $(x);y"}},
      {"\"/opt/my emu/run\" {mounts} --cd {folder} --host {host_folder}",
       {"/opt/my emu/run", "C=@/c", "D=@/d", "--cd", "C:\\WORK", "--host", "@/c/WORK"}},
      {"emu {program_host} {drive} {work_drive} {work} {{x}}",
       {"emu", "@/c/WORK/HELLO.COM", "C", "Y", "@/work", "{x}"}},
      {"emu {nope}", {}, "unknown placeholder {nope}"},
      {"emu {program", {}, "unclosed placeholder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.templ);
    ASSERT_EQ(::setenv("ZOLT_DOS_RUNNER", c.templ.c_str(), 1), 0);
    std::vector<std::string> messages;
    DosRunnerSettings settings = DosRunnerSettings::from_environment(messages);
    ::unsetenv("ZOLT_DOS_RUNNER");
    ASSERT_EQ(settings.engine, DosRunnerSettings::Engine::command_template);
    EXPECT_EQ(settings.template_runs_helper, c.templ.find("{conf}") != std::string::npos);
    auto words = expand_runner_template(settings.template_words, *plan, dos, program, error);
    if (!c.refused.empty()) {
      EXPECT_FALSE(words);
      EXPECT_NE(error.find(c.refused), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(words) << error;
    std::vector<std::string> expected;
    for (const std::string& w : c.words) expected.push_back(drives.with_root(w));
    EXPECT_EQ(*words, expected);
  }
}

TEST_F(DosRuns, TheDemoProgramRunsWithItsOutputFileAndErrorlevel) {
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nHELLO\r\nIF ERRORLEVEL 7 ECHO seven held\r\n"
                                    "IF ERRORLEVEL 8 ECHO eight\r\nCD\r\nTYPE C:\\HELLO.TXT\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Hello from DOS: HELLO.COM runs in the DOS emulator.\r\nseven held\r\nD:\\WORK\r\n"
            "HELLO.COM wrote this file on drive C.\r\n");
  EXPECT_EQ(drives.tree.read("c/HELLO.TXT"), "HELLO.COM wrote this file on drive C.\r\n");
  EXPECT_EQ(r.err, "");

  // Straight from /C, and with its output redirected by the line.
  Outcome direct = drives.command("HELLO >C:\\HELLO.OUT");
  EXPECT_EQ(direct.status, 7);
  EXPECT_EQ(direct.out, "");
  EXPECT_EQ(drives.tree.read("c/HELLO.OUT"), "Hello from DOS: HELLO.COM runs in the DOS emulator.\r\n");
}

TEST_F(DosRuns, TheSetUpThatZolRunsStartsDosProgramsToo) {
  drives.tree.write("c/GAME/AUTOEXEC.GAM", "@ECHO OFF\r\nD:\\WORK\\HELLO\r\nIF ERRORLEVEL 7 ECHO seven held\r\n");
  drives.tree.write("c/GAME/CONFIG.GAM", "FILES=20\r\n");
  Outcome r = drives.program("ZOL", {"C:\\GAME\\GAM"});
  EXPECT_NE(r.out.find("\nHello from DOS: HELLO.COM runs in the DOS emulator.\r\nseven held\r\n"), std::string::npos)
      << r.out << r.err;
  EXPECT_TRUE(drives.tree.exists("c/HELLO.TXT"));
}

TEST_F(DosRuns, ArgumentsEnvironmentAndFolderArriveAsGiven) {
  drives.tree.write("d/T.BAT", "@ECHO OFF\r\nSET GREETING=100%% ポx\r\nPATH D:\\BIN;C:\\\r\nCD WORK\r\n"
                               "PROBE  \"a  b\" /X %%1 ポ表\r\n"
                               "IF ERRORLEVEL 3 ECHO three\r\n");
  drives.cwd = "d";
  Outcome r = drives.command("T");
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string out = r.out;
  EXPECT_EQ(out.rfind("[ \"a  b\" /X %1 ポ表]\r\nD:\\WORK\r\nPATH=D:\\BIN;C:\\\r\nCOMSPEC=Z:\\COMMAND.COM\r\n", 0), 0u)
      << out;
  EXPECT_NE(out.find("\r\nGREETING=100% ポx\r\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\r\nthree\r\n"), std::string::npos) << out;
}

TEST_F(DosRuns, LongNamesAreFoundUnderTheShortNamesDosboxGivesThem) {
  // Two folders that share their first six letters: DOSBox numbers them in
  // the order the folder lists them, and so must we.
  drives.tree.mkdir("d/Long Folder One");
  drives.tree.mkdir("d/longfolder two");
  drives.tree.copy_program(std::string(ZOLT_DOS_DIR) + "/PROBE.COM", "d/longfolder two/longprobe.com");
  drives.cwd = "d/longfolder two";
  std::string folder;
  for (const auto& [host, name] : dosbox_names(drives.tree.path("d"))) {
    if (host == "longfolder two") folder = name;
  }
  ASSERT_TRUE(folder == "LONGFO~1" || folder == "LONGFO~2") << folder;
  Outcome r = drives.command("longprobe x");
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.out.rfind("[ x]\r\nD:\\" + folder + "\r\n", 0), 0u) << r.out;
}

TEST_F(DosRuns, MissingEmulatorIsReportedAndTheBatchGoesOn) {
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nHELLO\r\nIF ERRORLEVEL 1 ECHO level one\r\nECHO after\r\n");
  for (const auto& setting : std::vector<std::pair<std::string, std::string>>{
           {"ZOLT_DOS_RUNNER", "none"}, {"PATH", drives.tree.path("hostbin")}}) {
    SCOPED_TRACE(setting.first);
    drives.extra.push_back(setting);
    Outcome r = drives.command("T");
    drives.extra.pop_back();
    EXPECT_EQ(r.err, "HELLO needs a DOS emulator: install dosbox or set ZOLT_DOS_RUNNER\r\n");
    EXPECT_EQ(r.out, "level one\r\nafter\r\n");
    EXPECT_FALSE(drives.tree.exists("c/HELLO.TXT"));
  }
}

TEST_F(DosRuns, HostProgramsNamedComOrExeStillRunOnTheHost) {
  drives.tree.copy_program(ZOLT_FAKE_MENU, "d/WORK/TOOL.COM");
  drives.tree.write("d/WORK/SCRIPT.EXE", "#!/bin/sh\necho script ran \"$1\"\nexit 4\n");
  ::chmod(drives.tree.path("d/WORK/SCRIPT.EXE").c_str(), 0755);
  Outcome tool = drives.command("TOOL one");
  EXPECT_NE(drives.log().find("[one]"), std::string::npos) << tool.err;
  Outcome script = drives.command("SCRIPT two");
  EXPECT_EQ(script.out, "script ran two\n");
  EXPECT_EQ(script.status, 4);
}

TEST_F(DosRuns, AProgramThatWaitsForAKeyIsStoppedAtTheTimeLimit) {
  drives.extra.push_back({"ZOLT_DOS_TIMEOUT", "3"});
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nD:\\BIN\\PROBE K\r\nECHO after\r\nD:\\BIN\\PROBE\r\n"
                                    "IF ERRORLEVEL 3 ECHO a new emulator ran the next one\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.err, "D:\\BIN\\PROBE: stopped after 3 s (ZOLT_DOS_TIMEOUT)\r\n");
  EXPECT_NE(r.out.find("after\r\n[]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("a new emulator ran the next one"), std::string::npos) << r.out;
  EXPECT_FALSE(work_folders_left());
}

TEST_F(DosRuns, BadSettingsAreSaidInOneLineEach) {
  drives.extra.push_back({"ZOLT_DOS_TIMEOUT", "soon"});
  drives.extra.push_back({"ZOLT_DOS_SANDBOX", "maybe"});
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nHELLO\r\nHELLO\r\n");
  Outcome r = drives.command("T");
  EXPECT_EQ(r.err,
            "ZOLT_DOS_TIMEOUT=soon is not a number of seconds from 0 to 86400; the limit stays 300 s\r\n"
            "ZOLT_DOS_SANDBOX=maybe is neither on nor off; the sandbox stays on\r\n");
  EXPECT_EQ(r.out, "Hello from DOS: HELLO.COM runs in the DOS emulator.\r\n"
                   "Hello from DOS: HELLO.COM runs in the DOS emulator.\r\n");
}

}  // namespace
}  // namespace zolt::test
