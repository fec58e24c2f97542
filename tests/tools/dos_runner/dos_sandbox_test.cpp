// The DOS sandbox: what bubblewrap is given, and real DOS programs that try
// to get out of their drives (DOSBox's own MOUNT, a link out of a drive, a
// write-protected floppy), as root and as an unprivileged user; and the one
// line said where the kernel lets no namespace be made.
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/drives.h"
#include "tools/dos_runner/dos_runner.h"
#include "tools/dos_runner/dos_runs.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

// The bindings among the words: option, source and target.
struct Binding {
  std::string option, from, to;
  bool operator==(const Binding&) const = default;
};
std::vector<Binding> bindings(const std::vector<std::string>& words) {
  std::vector<Binding> found;
  for (std::size_t i = 0; i + 2 < words.size() && words[i] != "--"; ++i) {
    const std::string& w = words[i];
    if (w == "--bind" || w == "--ro-bind" || w == "--ro-bind-try" || w == "--symlink") {
      found.push_back({w, words[i + 1], words[i + 2]});
      i += 2;
    }
  }
  return found;
}
std::map<std::string, std::string> settings_of(const std::vector<std::string>& words) {
  std::map<std::string, std::string> set;
  for (std::size_t i = 0; i + 2 < words.size() && words[i] != "--"; ++i) {
    if (words[i] == "--setenv") {
      set[words[i + 1]] = words[i + 2];
      i += 2;
    }
  }
  return set;
}
bool has(const std::vector<std::string>& words, const std::vector<std::string>& run) {
  return std::search(words.begin(), words.end(), run.begin(), run.end()) != words.end();
}

TEST(DosSandbox, OnlyTheSystemTheWorkFolderAndTheDrivesGoIn) {
  TempTree tree;
  tree.mkdir("c/WORK");
  tree.mkdir("c/WORK/NESTED");
  tree.mkdir("a");
  tree.mkdir("e");
  tree.write("c/WORK/HELLO.COM", "\xc3");
  ::chmod(tree.path("a").c_str(), 0555);   // a write-protected floppy
  char saved[4096];
  ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
  ASSERT_EQ(::chdir(tree.path("c/WORK").c_str()), 0);
  std::string error;
  auto map = DriveMap::parse("C=" + tree.path("c") + ";A=" + tree.path("a") + ",fd;E=" + tree.path("e") +
                                 ",other;N=" + tree.path("c/WORK/NESTED"),
                             tree.root, error);
  ASSERT_TRUE(map) << error;
  Dos dos(*map);
  DosProgram program{tree.path("c/WORK/HELLO.COM"), "HELLO", {}, {}};
  DosRunnerSettings settings;
  settings.sandbox_read = {"/opt/roms"};
  auto plan = plan_dos_run(dos, program, settings, tree.path("work"), DosRunForm{}, error);
  ASSERT_EQ(::chdir(saved), 0);
  ASSERT_TRUE(plan) << error;

  SandboxHost host;
  host.runner_folder = "/usr/bin";
  host.root_links = {"/bin=usr/bin", "/lib64"};
  const std::vector<std::string> argv = {"/usr/bin/dosbox", "-conf", tree.path("work/dosbox.conf")};
  const std::vector<std::string> words = sandbox_arguments("/usr/bin/bwrap", *plan, settings, host, argv);
  EXPECT_EQ(words.front(), "/usr/bin/bwrap");
  for (const char* option : {"--unshare-all", "--die-with-parent", "--new-session", "--clearenv"}) {
    EXPECT_TRUE(has(words, {option})) << option;
  }
  EXPECT_TRUE(has(words, {"--cap-drop", "ALL"}));
  EXPECT_TRUE(has(words, {"--tmpfs", "/tmp"}));
  EXPECT_TRUE(has(words, {"--json-status-fd", "3", "--"}));
  EXPECT_EQ(std::vector<std::string>(words.end() - 3, words.end()), argv);
  // The work folder and the drives come after the private /tmp, each
  // folder after the folders it may lie in.
  const std::vector<Binding> expected = {
      {"--ro-bind", "/usr", "/usr"},
      {"--symlink", "usr/bin", "/bin"},
      {"--ro-bind", "/lib64", "/lib64"},
      {"--ro-bind-try", "/etc/ld.so.cache", "/etc/ld.so.cache"},
      {"--ro-bind-try", "/etc/localtime", "/etc/localtime"},
      {"--ro-bind-try", "/opt/roms", "/opt/roms"},
      {"--ro-bind", tree.path("a"), tree.path("a")},
      {"--bind", tree.path("c"), tree.path("c")},
      {"--bind", tree.path("work"), tree.path("work")},
      {"--bind", tree.path("c/WORK/NESTED"), tree.path("c/WORK/NESTED")},
  };
  EXPECT_EQ(bindings(words), expected);
  EXPECT_GT(std::find(words.begin(), words.end(), tree.path("a")) - words.begin(),
            std::find(words.begin(), words.end(), "--tmpfs") - words.begin());
  EXPECT_EQ(settings_of(words), (std::map<std::string, std::string>{{"PATH", "/usr/bin:/bin"},
                                                                   {"HOME", tree.path("work")},
                                                                   {"SDL_VIDEODRIVER", "dummy"},
                                                                   {"SDL_AUDIODRIVER", "dummy"}}));

  // A display: its socket and authority file, nothing else of it; one over
  // the network has no way in. A runner outside /usr brings its folder.
  settings.display = true;
  settings.sandbox_read.clear();
  host.display = ":3.0";
  host.xauthority = "/home/u/.Xauthority";
  host.runner_folder = "/opt/emu/bin";
  const std::vector<std::string> shown = sandbox_arguments("/usr/bin/bwrap", *plan, settings, host, argv);
  EXPECT_TRUE(has(shown, {"--ro-bind-try", "/tmp/.X11-unix/X3", "/tmp/.X11-unix/X3"}));
  EXPECT_TRUE(has(shown, {"--ro-bind", "/home/u/.Xauthority", "/home/u/.Xauthority"}));
  EXPECT_TRUE(has(shown, {"--ro-bind", "/opt/emu/bin", "/opt/emu/bin"}));
  EXPECT_EQ(settings_of(shown)["DISPLAY"], ":3.0");
  EXPECT_EQ(settings_of(shown)["XAUTHORITY"], "/home/u/.Xauthority");
  host.display = "far.example:0";
  const std::vector<std::string> remote = sandbox_arguments("/usr/bin/bwrap", *plan, settings, host, argv);
  EXPECT_EQ(settings_of(remote).count("DISPLAY"), 0u);
  for (const Binding& b : bindings(remote)) EXPECT_EQ(b.from.find(".X11-unix"), std::string::npos);
}

TEST(DosSandbox, AFailedSandboxIsSaidInOneLineThatSaysHowToAllowIt) {
  const std::string no_namespaces = sandbox_failure(
      "bwrap: Creating new namespace failed: nesting depth or /proc/sys/user/max_*_namespaces exceeded (ENOSPC)\n");
  EXPECT_EQ(no_namespaces.find('\n'), std::string::npos);
  EXPECT_NE(no_namespaces.find("the kernel does not let bubblewrap make its namespaces (Creating new namespace"),
            std::string::npos)
      << no_namespaces;
  EXPECT_NE(no_namespaces.find("kernel.unprivileged_userns_clone=1"), std::string::npos);
  EXPECT_NE(no_namespaces.find("ZOLT_DOS_SANDBOX=off"), std::string::npos);
  EXPECT_NE(sandbox_failure("bwrap: No permissions to creating new namespace, likely because the kernel does not "
                            "allow non-privileged user namespaces.\n")
                .find("make its namespaces"),
            std::string::npos);
  EXPECT_EQ(sandbox_failure("bwrap: Can't find source path /gone: No such file or directory\n"),
            "cannot run in the DOS sandbox: bubblewrap failed (Can't find source path /gone: No such file or "
            "directory)");
}

// A listing with a checksum of each file, of everything below folder.
std::map<std::string, std::size_t> listing(const std::string& folder) {
  std::map<std::string, std::size_t> files;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string relative = it->path().string().substr(folder.size());
    std::size_t sum = 0;
    if (it->is_regular_file(ec)) {
      std::ifstream in(it->path(), std::ios::binary);
      sum = std::hash<std::string>{}(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    }
    files[relative] = sum;
  }
  return files;
}

class DosSandboxRuns : public DosRuns {
 protected:
  void SetUp() override {
    DosRuns::SetUp();
    if (IsSkipped()) return;
    // A decoy outside every drive, a link to it from inside drive C, and a
    // write-protected floppy in drive A.
    drives.tree.write("decoy/SECRET.TXT", "a file DOS programs must not see\n");
    drives.tree.write("decoy/deep/KEEP.TXT", "kept\n");
    std::filesystem::create_directory_symlink("../decoy", drives.tree.path("c/OUT"));
    drives.tree.mkdir("floppy");
    ::chmod(drives.tree.path("floppy").c_str(), 0555);
    drives.tree.write("d/WORK/T.BAT",
                      "@ECHO OFF\r\nESCAPE M\r\nIF ERRORLEVEL 1 ECHO mounted\r\n"
                      "SET TARGET=C:\\OUT\\SECRET.TXT\r\nESCAPE R\r\nIF ERRORLEVEL 1 ECHO read through the link\r\n"
                      "SET TARGET=C:\\OUT\\NEW.TXT\r\nESCAPE W\r\nIF ERRORLEVEL 1 ECHO wrote through the link\r\n"
                      "SET TARGET=A:\\NEW.TXT\r\nESCAPE W\r\nIF ERRORLEVEL 1 ECHO wrote the floppy\r\n");
    before = listing(drives.tree.path("decoy"));
  }
  void expect_held(const Outcome& r) {
    EXPECT_EQ(r.out, "This operation is not permitted in secure mode.\r\nheld\r\nheld\r\nheld\r\nheld\r\n") << r.err;
    EXPECT_EQ(listing(drives.tree.path("decoy")), before);
    EXPECT_FALSE(drives.tree.exists("floppy/NEW.TXT"));
  }
  std::map<std::string, std::size_t> before;
};

TEST_F(DosSandboxRuns, NoWayOutOfTheDrives) {
  Outcome r = drives.command("T");
  expect_held(r);
  EXPECT_EQ(r.err, "");
  EXPECT_FALSE(work_folders_left());
}

TEST_F(DosSandboxRuns, NoWayOutForAnUnprivilegedUserEither) {
  if (::geteuid() != 0) {
    // Not root: the runs above are already those of an unprivileged user.
    expect_held(drives.command("T"));
    return;
  }
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  ASSERT_NE(nobody, nullptr);
  ASSERT_NE(nogroup, nullptr);
  ::chmod(drives.tree.root.c_str(), 0755);
  for (const auto& e : std::filesystem::recursive_directory_iterator(drives.tree.root)) {
    ::lchown(e.path().c_str(), nobody->pw_uid, nogroup->gr_gid);
  }
  ::lchown(drives.tree.root.c_str(), nobody->pw_uid, nogroup->gr_gid);
  Outcome r = run_process("/usr/bin/setpriv",
                          {"--reuid=nobody", "--regid=nogroup", "--clear-groups", bin_program("COMMAND"), "/C", "T"},
                          drives.env(), drives.tree.path(drives.cwd));
  expect_held(r);
  EXPECT_EQ(r.err, "");
}

TEST_F(DosSandboxRuns, WithoutTheSandboxDosboxsSecureModeStillRefusesMount) {
  drives.extra.push_back({"ZOLT_DOS_SANDBOX", "off"});
  drives.tree.write("d/WORK/M.BAT", "@ECHO OFF\r\nESCAPE M\r\nIF ERRORLEVEL 1 ECHO mounted\r\n");
  Outcome r = drives.command("M");
  EXPECT_EQ(r.out, "This operation is not permitted in secure mode.\r\nheld\r\n") << r.err;
}

TEST_F(DosRuns, WithoutNamespacesTheRunIsRefusedInOneLine) {
  // A user namespace in which no further namespace may be made, and a user
  // without capabilities in it: what a kernel without unprivileged user
  // namespaces gives bubblewrap.
  drives.tree.write("d/WORK/T.BAT", "@ECHO OFF\r\nHELLO\r\nIF ERRORLEVEL 1 ECHO refused\r\n");
  std::vector<std::string> args = {"-U", "--map-user=65534", "--map-group=65534", "--keep-caps", "/bin/sh", "-c",
                                   "echo 0 > /proc/sys/user/max_user_namespaces && exec setpriv --inh-caps=-all "
                                   "--ambient-caps=-all --bounding-set=-all \"$0\" /C T",
                                   bin_program("COMMAND")};
  Outcome r = run_process("/usr/bin/unshare", args, drives.env(), drives.tree.path(drives.cwd));
  ASSERT_NE(r.status, -2);
  EXPECT_EQ(r.out, "refused\r\n") << r.err;
  EXPECT_EQ(r.err.find("HELLO cannot run in the DOS sandbox: the kernel does not let bubblewrap make its namespaces"),
            0u)
      << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line";
  EXPECT_FALSE(drives.tree.exists("c/HELLO.TXT"));
}

}  // namespace
}  // namespace zolt::test
