// The work folders of DOS sessions: a folder left by a session that was
// killed is removed by the next session; a living session's, a kept one, one
// without its lock file, a link and another user's folder are not.
#include "tools/dos_runner/work_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>

namespace zolt::test {
namespace {

namespace fs = std::filesystem;

class WorkFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zolt-work-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    parent = pattern;
    const char* old = std::getenv("TMPDIR");
    if (old != nullptr) old_tmpdir = old;
    had_tmpdir = old != nullptr;
    ::setenv("TMPDIR", parent.c_str(), 1);
  }
  void TearDown() override {
    if (had_tmpdir) {
      ::setenv("TMPDIR", old_tmpdir.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    std::error_code ec;
    fs::remove_all(parent, ec);
  }

  std::set<std::string> folders() const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(parent)) names.insert(e.path().filename().string());
    return names;
  }

  // A child process makes a work folder and tells its name through a pipe;
  // then it is killed (SIGKILL: nothing of it runs again) or waits to be.
  // A waiting child is killed when the test ends, whichever way it ends.
  struct Child {
    pid_t pid = -1;
    std::string folder;
    bool waiting = false;
    Child() = default;
    Child(pid_t p, std::string f, bool w) : pid(p), folder(std::move(f)), waiting(w) {}
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    Child(Child&& o) noexcept : pid(o.pid), folder(std::move(o.folder)), waiting(o.waiting) { o.waiting = false; }
    void kill_now() {
      if (!waiting) return;
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      waiting = false;
    }
    ~Child() { kill_now(); }
  };
  Child session_in_child(bool killed_at_once) {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      auto* work = new WorkFolder;  // never deleted: the process is killed
      const std::string name = fs::path(work->path()).filename().string() + "\n";
      if (::write(fds[1], name.data(), name.size()) < 0) ::_exit(2);
      if (killed_at_once) ::raise(SIGKILL);
      for (;;) ::pause();
    }
    ::close(fds[1]);
    std::string name;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') name.push_back(c);
    ::close(fds[0]);
    if (killed_at_once) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      EXPECT_TRUE(WIFSIGNALED(status));
    }
    return Child(pid, name, !killed_at_once);
  }

  std::string parent;
  std::string old_tmpdir;
  bool had_tmpdir = false;
};

TEST_F(WorkFolders, AKilledSessionsFolderIsRemovedByTheNextSessionAndALivingOnesIsNot) {
  // The living session first: its own start would remove the killed one's.
  Child living = session_in_child(false);
  const Child killed = session_in_child(true);
  ASSERT_FALSE(killed.folder.empty());
  ASSERT_FALSE(living.folder.empty());
  std::ofstream(parent + "/" + killed.folder + "/OUTPUT.TXT") << "left behind";
  ASSERT_EQ(folders(), (std::set<std::string>{killed.folder, living.folder}));

  {
    WorkFolder next;
    ASSERT_FALSE(next.path().empty());
    const std::string mine = fs::path(next.path()).filename().string();
    EXPECT_EQ(folders(), (std::set<std::string>{living.folder, mine}));
  }
  EXPECT_EQ(folders(), (std::set<std::string>{living.folder}));

  living.kill_now();
  EXPECT_EQ(remove_abandoned_work_folders(parent), 1);
  EXPECT_TRUE(folders().empty());
}

TEST_F(WorkFolders, OnlyAbandonedRealFoldersOfThisUserWithTheirLockFileAreRemoved) {
  std::string kept;
  {
    WorkFolder work;
    work.keep();
    kept = fs::path(work.path()).filename().string();
  }
  // Made by hand or by an older version: no lock file.
  fs::create_directory(parent + "/zolt-dos-byhand");
  // A link to a folder that looks abandoned: neither it nor its target goes.
  fs::create_directory(parent + "/target");
  std::ofstream(parent + "/target/.owner") << "";
  fs::create_directory_symlink(parent + "/target", parent + "/zolt-dos-link");
  // Another user's abandoned folder.
  fs::create_directory(parent + "/zolt-dos-other");
  std::ofstream(parent + "/zolt-dos-other/.owner") << "";
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((parent + "/zolt-dos-other").c_str(), 65534, 65534), 0);
  }
  // And one that is abandoned, to show the others are spared for their
  // reasons and not because nothing is ever removed.
  fs::create_directory(parent + "/zolt-dos-gone");
  std::ofstream(parent + "/zolt-dos-gone/.owner") << "";

  EXPECT_EQ(remove_abandoned_work_folders(parent), root ? 1 : 2);
  std::set<std::string> expected{kept, "zolt-dos-byhand", "zolt-dos-link", "target"};
  if (root) expected.insert("zolt-dos-other");
  EXPECT_EQ(folders(), expected);
  EXPECT_TRUE(fs::exists(parent + "/target/.owner"));
}

}  // namespace
}  // namespace zolt::test
