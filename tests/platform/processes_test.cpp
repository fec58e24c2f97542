#include "platform/processes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/dos.h"
#include "platform/headless.h"

namespace zolt {
namespace {

// What a child writes to standard output, caught in a file.
class CaptureStdout {
 public:
  explicit CaptureStdout(const std::string& file) : file_(file) {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  std::string finish() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
    std::ifstream in(file_);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string file_;
  int saved_ = -1;
};

// Drive C is a fresh folder that is also the working directory.
class HostProcessesTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zolt_proc_XXXXXX";
    ASSERT_TRUE(mkdtemp(tmpl));
    folder_ = tmpl;
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    old_cwd_ = cwd;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
    std::string error;
    auto map = DriveMap::parse("C=" + folder_ + ";D=" + folder_ + "/d,fd", "/", error);
    ASSERT_TRUE(map) << error;
    dos_ = std::make_unique<Dos>(*map);
    processes_ = std::make_unique<HostProcesses>(*dos_, &front_);
  }
  void TearDown() override {
    if (!old_cwd_.empty()) {
      EXPECT_EQ(chdir(old_cwd_.c_str()), 0);
    }
    unlink((folder_ + "/out.txt").c_str());
    rmdir(folder_.c_str());
  }
  std::string run_captured(const std::string& program, const std::vector<std::string>& args, int* status = nullptr) {
    CaptureStdout capture(folder_ + "/out.txt");
    const int s = processes_->run_program(program, args);
    if (status) *status = s;
    return capture.finish();
  }

  ManualClock clock_;
  HeadlessFrontEnd front_{clock_};
  std::string folder_, old_cwd_;
  std::unique_ptr<Dos> dos_;
  std::unique_ptr<HostProcesses> processes_;
};

TEST_F(HostProcessesTest, ExitStatusesAndProgramsThatCannotStart) {
  EXPECT_EQ(processes_->run_program("/bin/true", {}), 0);
  EXPECT_EQ(processes_->run_program("/bin/false", {}), 1);
  EXPECT_EQ(processes_->run_program("/bin/sh", {"-c", "exit 255"}), 255) << "a program's own 255 is not -1";
  EXPECT_EQ(processes_->run_program("/bin/sh", {"-c", "exit 127"}), 127);
  EXPECT_EQ(processes_->run_program("/no/such/program", {}), -1);
  EXPECT_EQ(processes_->run_program(folder_, {}), -1) << "a folder";
  const std::string plain = folder_ + "/plain.txt";
  { std::ofstream(plain) << "not a program\n"; }
  chmod(plain.c_str(), 0644);
  EXPECT_EQ(processes_->run_program(plain, {}), -1) << "not executable";
  unlink(plain.c_str());
  EXPECT_EQ(processes_->run_program("", {}), -1);
  EXPECT_EQ(front_.leaves, 8);
  EXPECT_EQ(front_.enters, 8) << "the full screen is left and entered around every start, failed or not";
  EXPECT_TRUE(front_.full_screen);
}

TEST_F(HostProcessesTest, ArgumentsGoOverInUtf8AndNothingIsInterpretedByAShell) {
  const std::string out = run_captured("/bin/echo", {"☆ＺＯＬＴ", "ｱ", "$HOME", "a;b", "*"});
  EXPECT_EQ(out, reinterpret_cast<const char*>(u8"☆ＺＯＬＴ ｱ $HOME a;b *\n"));
}

TEST_F(HostProcessesTest, TheChildGetsTheDriveMapAndTheRestOfTheEnvironment) {
  setenv("ZOLT_DRIVES", "Q=/somewhere/else", 1);
  setenv("ZOLT_TEST_MARK", "kept", 1);
  const std::string out = run_captured("/usr/bin/env", {});
  unsetenv("ZOLT_DRIVES");
  unsetenv("ZOLT_TEST_MARK");
  const std::string expected = "ZOLT_DRIVES=" + dos_->drives().to_string() + "\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  EXPECT_EQ(out.find("Q=/somewhere/else"), std::string::npos) << "only the map of this program";
  EXPECT_NE(out.find("ZOLT_TEST_MARK=kept\n"), std::string::npos);
}

TEST_F(HostProcessesTest, TheWorkingDirectoryIsInherited) {
  ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(chdir((folder_ + "/sub").c_str()), 0);
  const std::string out = run_captured("/bin/pwd", {});
  ASSERT_EQ(chdir(folder_.c_str()), 0);
  rmdir((folder_ + "/sub").c_str());
  EXPECT_EQ(out, folder_ + "/sub\n");
}

void note_signal(int) {}

TEST_F(HostProcessesTest, InterruptsReachTheChildNotTheWaitingParent) {
  struct sigaction mine {}, after {};
  mine.sa_handler = note_signal;
  sigemptyset(&mine.sa_mask);
  struct sigaction before {};
  sigaction(SIGINT, &mine, &before);

  // The child's SIGINT is at its default: it dies of it (a shell keeps a
  // signal ignored that it was started with).
  EXPECT_EQ(processes_->run_program("/bin/sh", {"-c", "kill -INT $$; exit 0"}), 128 + SIGINT);
  // The parent ignores SIGINT and SIGQUIT while it waits.
  EXPECT_EQ(processes_->run_program("/bin/sh", {"-c", "kill -INT $PPID; kill -QUIT $PPID; exit 4"}), 4);

  sigaction(SIGINT, &before, &after);
  EXPECT_EQ(after.sa_handler, note_signal) << "the parent's own handler is back afterwards";
}

TEST_F(HostProcessesTest, CommandLinesGoToTheInterpreterWithSlashC) {
  setenv("COMSPEC", "/bin/echo", 1);
  const std::string interpreter = dos_->command_interpreter();
  CaptureStdout capture(folder_ + "/out.txt");
  const int with_line = processes_->run_command_line("DIR *.* > NUL");
  const int empty = processes_->run_command_line("");
  const std::string out = capture.finish();
  unsetenv("COMSPEC");
  ASSERT_EQ(interpreter, "/bin/echo");
  EXPECT_EQ(with_line, 0);
  EXPECT_EQ(empty, 0);
  EXPECT_EQ(out, "/C DIR *.* > NUL\n\n") << "the line as one word after /C; an empty line: no arguments";
}

TEST(RecordingProcesses, RecordsCallsAndAnswersWithTheStatusOrTheCallback) {
  RecordingProcesses p;
  p.status = 7;
  EXPECT_EQ(p.run_program("/bin/x", {"a", "b"}), 7);
  EXPECT_EQ(p.run_command_line("ZOL A\\B"), 7);
  p.on_call = [&p](const RecordingProcesses::Call& c) {
    if (c.line == "outer") p.run_command_line("inner");   // a callback may run more
    return static_cast<int>(c.line.size());
  };
  EXPECT_EQ(p.run_command_line("outer"), 5);
  ASSERT_EQ(p.calls.size(), 4u);
  EXPECT_EQ(p.calls[0].program, "/bin/x");
  EXPECT_EQ(p.calls[0].args, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.calls[1].program, "");
  EXPECT_EQ(p.calls[1].line, "ZOL A\\B");
  EXPECT_EQ(p.calls[2].line, "outer");
  EXPECT_EQ(p.calls[3].line, "inner");
}

}  // namespace
}  // namespace zolt
