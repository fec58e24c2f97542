#include "platform/program_start.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/dos.h"
#include "temp_drives.h"

namespace zolt {
namespace {

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ChildEnvironment, SetVariablesReplaceTheirOwnNameOnlyAndComeLastInOrder) {
  const char* base[] = {"PATH=/bin", "ZOLT_DRIVES=Q=/old", "ZOLT_DRIVESX=kept", "ZOLT=kept", "NOEQUALS", nullptr};
  struct Case {
    EnvironmentSet set;
    std::vector<std::string> expected;
  } cases[] = {
      {{}, {"PATH=/bin", "ZOLT_DRIVES=Q=/old", "ZOLT_DRIVESX=kept", "ZOLT=kept", "NOEQUALS"}},
      {{{"ZOLT_DRIVES", "C=/c"}},
       {"PATH=/bin", "ZOLT_DRIVESX=kept", "ZOLT=kept", "NOEQUALS", "ZOLT_DRIVES=C=/c"}},
      {{{"NEW", ""}, {"PATH", "/x"}}, {"ZOLT_DRIVES=Q=/old", "ZOLT_DRIVESX=kept", "ZOLT=kept", "NOEQUALS", "NEW=", "PATH=/x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(child_environment(base, c.set), c.expected);
  EXPECT_EQ(child_environment(nullptr, {{"A", "1"}}), (std::vector<std::string>{"A=1"}));
}

// A child started with the descriptors of a fresh folder.
class ProgramStartTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolt_start_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    folder_ = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Runs the program with standard output (and error) caught in files.
  ProgramEnd run(ProgramStart start, std::string* out = nullptr, std::string* err = nullptr) {
    const int o = ::open((folder_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int e = ::open((folder_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    start.io.out = o;
    start.io.err = e;
    const ProgramEnd end = start_and_wait(start);
    ::close(o);
    ::close(e);
    if (out) *out = file_text(folder_ + "/out");
    if (err) *err = file_text(folder_ + "/err");
    return end;
  }

  std::string folder_;
};

TEST_F(ProgramStartTest, StatusesTellAProgramsOwnCodeFromOneThatNeverRan) {
  const std::string plain = folder_ + "/plain.txt";
  std::ofstream(plain) << "not a program\n";
  ::chmod(plain.c_str(), 0644);
  struct Case {
    ProgramStart start;
    int status, start_errno;
    bool signalled;
  } cases[] = {
      {{"/bin/true", {}, {}, {}}, 0, 0, false},
      {{"/bin/sh", {"sh", "-c", "exit 3"}, {}, {}}, 3, 0, false},
      {{"/bin/sh", {"sh", "-c", "exit 255"}, {}, {}}, 255, 0, false},
      {{"/bin/sh", {"sh", "-c", "exit 127"}, {}, {}}, 127, 0, false},
      {{"/bin/sh", {"sh", "-c", "kill -KILL $$"}, {}, {}}, 128 + SIGKILL, 0, true},
      {{"/no/such/program", {}, {}, {}}, -1, ENOENT, false},
      {{plain, {}, {}, {}}, -1, EACCES, false},
      {{"", {}, {}, {}}, -1, ENOENT, false},
  };
  for (const Case& c : cases) {
    const ProgramEnd end = run(c.start);
    SCOPED_TRACE(c.start.host_path + (c.start.argv.size() > 2 ? " " + c.start.argv[2] : ""));
    EXPECT_EQ(end.status, c.status);
    EXPECT_EQ(end.start_errno, c.start_errno);
    EXPECT_EQ(end.signalled, c.signalled);
    EXPECT_FALSE(end.timed_out);
  }
}

// The SigIgn and SigBlk masks of /proc/PID/status: bit n-1 for signal n.
std::uint64_t proc_mask(const std::string& status, const std::string& field) {
  const std::size_t at = status.find(field + ":\t");
  if (at == std::string::npos) return ~0ull;
  return std::stoull(status.substr(at + field.size() + 2, 16), nullptr, 16);
}

bool has(std::uint64_t mask, int signal) { return (mask >> (signal - 1)) & 1; }

void note_signal(int) {}

TEST_F(ProgramStartTest, TheChildGetsDefaultSignalsAndTheMaskTheParentHadWhileTheParentIgnoresInterrupts) {
  // The parent: SIGXFSZ ignored (as our own programs have it), its own
  // SIGINT handler, SIGUSR1 blocked.
  struct sigaction ignore {}, mine {}, old_xfsz {}, old_int {}, after {};
  ignore.sa_handler = SIG_IGN;
  mine.sa_handler = note_signal;
  sigemptyset(&ignore.sa_mask);
  sigemptyset(&mine.sa_mask);
  sigaction(SIGXFSZ, &ignore, &old_xfsz);
  sigaction(SIGINT, &mine, &old_int);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigprocmask(SIG_BLOCK, &usr1, &old_mask);

  std::string out;
  // grep itself reads its own status, with no shell in between.
  ASSERT_EQ(run({"/bin/grep", {"grep", "^Sig", "/proc/self/status"}, {}, {}}, &out).status, 0);
  // The parent ignores SIGINT and SIGQUIT while it waits: both sent to it.
  EXPECT_EQ(run({"/bin/sh", {"sh", "-c", "kill -INT $PPID; kill -QUIT $PPID; exit 4"}, {}, {}}).status, 4);

  sigset_t now;
  sigprocmask(SIG_SETMASK, &old_mask, &now);
  sigaction(SIGINT, &old_int, &after);
  sigaction(SIGXFSZ, &old_xfsz, nullptr);
  EXPECT_EQ(after.sa_handler, note_signal) << "the parent's own handler is back afterwards";
  EXPECT_TRUE(sigismember(&now, SIGUSR1));
  EXPECT_FALSE(sigismember(&now, SIGCHLD)) << "SIGCHLD is held back only while waiting";

  const std::uint64_t ignored = proc_mask(out, "SigIgn");
  const std::uint64_t blocked = proc_mask(out, "SigBlk");
  ASSERT_NE(ignored, ~0ull) << out;
  for (int s : {SIGINT, SIGQUIT, SIGXFSZ}) EXPECT_FALSE(has(ignored, s)) << "signal " << s << " ignored in the child";
  EXPECT_TRUE(has(blocked, SIGUSR1)) << "the parent's mask from before the start";
  EXPECT_FALSE(has(blocked, SIGCHLD));
}

TEST_F(ProgramStartTest, DescriptorsAndVariablesReachTheChild) {
  const std::string input = folder_ + "/in";
  std::ofstream(input) << "typed\n";
  const int in = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  ProgramStart start{"/bin/sh", {"sh", "-c", "cat; echo \"$ZOLT_TEST_MARK\" >&2; echo $0"}, {{"ZOLT_TEST_MARK", "set"}}, {}};
  start.io.in = in;
  std::string out, err;
  EXPECT_EQ(run(start, &out, &err).status, 0);
  ::close(in);
  EXPECT_EQ(out, "typed\nsh\n") << "input, output and the name the program sees";
  EXPECT_EQ(err, "set\n");

  // Output and error swapped: placing one never overwrites the other.
  const int o = ::open((folder_ + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int e = ::open((folder_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int saved_out = ::dup(1), saved_err = ::dup(2);
  ::dup2(o, 2);
  ::dup2(e, 1);
  const ProgramEnd end = start_and_wait({"/bin/sh", {"sh", "-c", "echo to-out; echo to-err >&2"}, {}, {0, 2, 1}});
  ::dup2(saved_out, 1);
  ::dup2(saved_err, 2);
  for (int fd : {o, e, saved_out, saved_err}) ::close(fd);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(file_text(folder_ + "/out"), "to-out\n");
  EXPECT_EQ(file_text(folder_ + "/err"), "to-err\n");
}

TEST_F(ProgramStartTest, AChildThatRunsOutOfTimeIsStopped) {
  ProgramStart start{"/bin/sleep", {"sleep", "30"}, {}, {}};
  start.timeout_seconds = 1;
  const ProgramEnd end = run(start);
  EXPECT_TRUE(end.timed_out);
  EXPECT_TRUE(end.signalled);
  EXPECT_EQ(end.status, 128 + SIGTERM);
}

std::string allowed_processors(const std::string& status_file) {
  std::istringstream in(file_text(status_file));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("Cpus_allowed_list:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 18));
  }
  return "";
}

// A child started on this processor is held there only while it starts: a
// moment later it runs on the parent's set of processors again, and so does
// the parent. The parent's set is narrowed to two processors first (when
// there are two), so that "back" cannot mean "all of them".
// Output copied through a pipe of ours (copy_output_to): every byte
// arrives, a write that fails is reported and the child still runs to its
// end, a process the child leaves behind holding the pipe is not waited
// for, and the time limit still holds.
TEST_F(ProgramStartTest, CopiedOutputArrivesWholeOrItsLossIsReported) {
  const std::string target = folder_ + "/copy";
  const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ProgramStart start{"/bin/sh", {"sh", "-c", "head -c 1000000 /dev/zero | tr '\\0' x; echo end; exit 4"}, {}, {}};
  start.copy_output_to = file;
  std::string out;
  ProgramEnd end = run(start, &out);
  ::close(file);
  EXPECT_EQ(end.status, 4);
  EXPECT_EQ(end.output_errno, 0);
  EXPECT_EQ(file_text(target), std::string(1000000, 'x') + "end\n");
  EXPECT_EQ(out, "") << "io.out is not used";

  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  start.copy_output_to = full;
  end = run(start);
  ::close(full);
  EXPECT_EQ(end.status, 4) << "the child ran to its end";
  EXPECT_EQ(end.output_errno, ENOSPC);

  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  timespec before {}, after {};
  ::clock_gettime(CLOCK_MONOTONIC, &before);
  ProgramStart leaves{"/bin/sh", {"sh", "-c", "sleep 5 & echo started"}, {}, {}};
  leaves.copy_output_to = null;
  EXPECT_EQ(run(leaves).status, 0);
  ProgramStart slow{"/bin/sh", {"sh", "-c", "echo x; exec sleep 30"}, {}, {}};
  slow.copy_output_to = null;
  slow.timeout_seconds = 1;
  const ProgramEnd stopped = run(slow);
  ::clock_gettime(CLOCK_MONOTONIC, &after);
  ::close(null);
  EXPECT_TRUE(stopped.timed_out);
  EXPECT_LT(after.tv_sec - before.tv_sec, 5) << "neither waits for what it need not";
}

TEST_F(ProgramStartTest, AChildStartedHereGetsTheParentsProcessorsBack) {
  cpu_set_t before;
  ASSERT_EQ(::sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, n = 0; cpu < CPU_SETSIZE && n < 2; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &two);
      ++n;
    }
  }
  ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
  const std::string own = allowed_processors("/proc/self/status");
  ProgramStart start{"/bin/sh", {"sh", "-c", "sleep 0.3; grep Cpus_allowed_list /proc/$$/status"}, {}, {}};
  start.start_here = true;
  std::string out;
  const ProgramEnd end = run(start, &out);
  const std::string after = allowed_processors("/proc/self/status");
  ::sched_setaffinity(0, sizeof before, &before);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(after, own);
  EXPECT_EQ(out.substr(out.find_first_not_of(" \t", out.find(':') + 1)), own + "\n");
}

TEST(HostArguments, OwnProgramsGetTextOthersGetHostPathsForWhatExists) {
  test::TempDrives drives;
  drives.map('C');
  drives.write("C/A.TXT", "x");
  drives.write("C/SUB/B.TXT", "x");
  Dos& dos = drives.dos();
  const std::string c = drives.folder('C');
  struct Case {
    std::string arg, other;
  } cases[] = {
      {"A.TXT", c + "/A.TXT"},              // an existing file
      {"SUB", c + "/SUB"},                  // an existing folder
      {"C:\\SUB\\NEW.TXT", c + "/SUB/NEW.TXT"},   // a path into an existing folder
      {"NEW.TXT", "NEW.TXT"},               // a bare word that names nothing
      {"C:\\NONE\\X.TXT", "C:\\NONE\\X.TXT"},
      {"-x", "-x"},
      {"/X", "/X"},
      {"*.TXT", "*.TXT"},
      {"NUL", "NUL"},
      {"", ""},
      {"表", reinterpret_cast<const char*>(u8"表")},   // text goes over in UTF-8
  };
  std::vector<std::string> args;
  std::vector<std::string> others;
  for (const Case& k : cases) {
    args.push_back(k.arg);
    others.push_back(k.other);
  }
  EXPECT_EQ(host_arguments(dos, false, args).args, others);
  EXPECT_FALSE(host_arguments(dos, false, args).refused);
  std::vector<std::string> texts = args;
  texts.back() = reinterpret_cast<const char*>(u8"表");
  EXPECT_EQ(host_arguments(dos, true, args).args, texts) << "this system's own programs take DOS text";

  EXPECT_TRUE(is_own_program(c + "/A.TXT", c));
  EXPECT_TRUE(is_own_program(c + "/SUB/../A.TXT", c));
  EXPECT_FALSE(is_own_program(c + "/SUB/B.TXT", c));
  EXPECT_FALSE(is_own_program("/no/such/X", "/no/such"));
}

// A name that reaches its file through a symbolic link out of the drive (or
// a link that leads nowhere) is refused, never handed over as DOS text: an
// editor would make a stray host file of that name in the current folder.
// A link that stays inside the drive is followed as before. This system's
// own programs take DOS text and are never refused.
TEST(HostArguments, ALinkOutOfTheDriveIsRefused) {
  test::TempDrives drives;
  drives.map('C');
  drives.map('D');
  drives.write("C/ZOLT/IN.TXT", "x");
  drives.write("D/OUTSIDE.TXT", "x");
  const std::string c = drives.folder('C');
  std::filesystem::create_symlink(drives.folder('D') + "/OUTSIDE.TXT", c + "/ZOLT/ZOLT_DEV.C03");
  std::filesystem::create_symlink(drives.folder('D'), c + "/AWAY");
  std::filesystem::create_symlink(c + "/ZOLT/GONE.TXT", c + "/ZOLT/DANGLING.TXT");
  std::filesystem::create_symlink(c + "/ZOLT/GONE", c + "/NOWHERE");
  std::filesystem::create_symlink(c + "/ZOLT/IN.TXT", c + "/ZOLT/NEAR.TXT");
  Dos& dos = drives.dos();
  const struct {
    std::string arg;
    char drive;   // 0 = not refused
  } cases[] = {
      {"C:\\ZOLT\\ZOLT_DEV.C03", 'C'},   // a file that is a link out
      {"c:\\zolt\\zolt_dev.c03", 'C'},
      {"C:\\AWAY\\OUTSIDE.TXT", 'C'},    // through a folder that is a link out
      {"C:\\AWAY\\NEW.TXT", 'C'},        // a file to be made there
      {"AWAY", 'C'},                       // a bare word that names the link
      {"C:\\ZOLT\\DANGLING.TXT", 'C'},   // a link that leads nowhere
      {"C:\\NOWHERE\\X.TXT", 'C'},
      {"C:\\ZOLT\\NEAR.TXT", 0},         // a link inside the drive
      {"D:\\OUTSIDE.TXT", 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.arg);
    EXPECT_EQ(argument_leads_out(dos, k.arg), k.drive != 0);
    const HostArguments mapped = host_arguments(dos, false, {"-x", k.arg, "tail"});
    if (k.drive != 0) {
      ASSERT_TRUE(mapped.refused);
      EXPECT_EQ(*mapped.refused, k.arg);
      EXPECT_EQ(mapped.refused_drive, k.drive);
    } else {
      EXPECT_FALSE(mapped.refused);
      EXPECT_EQ(mapped.args.size(), 3u);
    }
    EXPECT_FALSE(host_arguments(dos, true, {k.arg}).refused) << "own programs take DOS text";
  }
  EXPECT_EQ(host_arguments(dos, false, {"C:\\ZOLT\\NEAR.TXT"}).args,
            std::vector<std::string>{c + "/ZOLT/NEAR.TXT"});
}

}  // namespace
}  // namespace zolt
