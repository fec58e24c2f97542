// The data files through the real programs: the start-up's choices for every
// mix of present, missing and unreadable files (run as an unprivileged user,
// as CI runs as root and root reads everything), saves killed half-way, and
// writes past the file-size limit.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "tools/process_runner.h"

namespace zolt {
namespace {

using test::Outcome;
using test::TempTree;

const std::string SETTINGS_FILE = [] {
  // 37 lines in the program's own form, so that a rewrite gives the same bytes.
  std::vector<std::string> lines(37);
  lines[0] = "MIFES";
  lines[4] = " 10 ";
  lines[6] = "ECHO 1";
  lines[16] = "12:0045";
  lines[33] = " 0 ";
  lines[35] = " 3 ";
  lines[36] = " 0 ";
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}();

std::string record(int kind, const std::string& name, const std::string& directory, const std::string& ext) {
  auto pad = [](std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
  };
  std::string r;
  r.push_back(static_cast<char>(kind));
  r.push_back('\0');
  r += pad(name, 32) + pad("", 26) + pad(directory, 30) + pad(ext, 3) + " ";
  r += std::string(2, '\0');
  return r;
}

std::string blank_table() {
  std::string t;
  for (int i = 0; i < 100; ++i) t += record(0, "", "", "");
  return t;
}

const std::string TABLE_FILE = [] {
  std::string t = blank_table();
  t.replace(0, 96, record(2, "APP", "C:\\APP", "BAT"));
  return t;
}();

const std::string DEFAULT_SETTINGS = [] {
  std::vector<std::string> lines(37);
  lines[0] = "VZ";
  lines[4] = " 3 ";
  lines[6] = "$$E1 $$A";
  lines[7] = "$$E1 $$C";
  lines[16] = "00:0011";
  lines[33] = " 0 ";
  lines[34] = "ODE5S ODE5O";
  lines[35] = " 8 ";
  lines[36] = " 0 ";
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}();

// The program as an unprivileged user when we are root (folder permissions
// mean nothing to root); as ourselves otherwise.
bool as_root() { return ::geteuid() == 0; }

void hand_to_nobody(const std::string& root) {
  if (!as_root()) return;
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  if (nobody == nullptr || nogroup == nullptr) return;
  ::chmod(root.c_str(), 0755);
  ::chown(root.c_str(), nobody->pw_uid, nogroup->gr_gid);
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    ::lchown(e.path().c_str(), nobody->pw_uid, nogroup->gr_gid);
  }
}

Outcome run_unprivileged(const std::vector<std::string>& command, const test::TempTree& tree,
                         const std::string& keys, const std::string& drives = "C=c", const std::string& cwd = "c") {
  tree.write("keys.txt", keys);
  std::vector<std::string> args;
  std::string program = command[0];
  if (as_root()) {
    program = "/usr/bin/setpriv";
    args = {"--reuid=nobody", "--regid=nogroup", "--clear-groups"};
    args.push_back(command[0]);
  }
  args.insert(args.end(), command.begin() + 1, command.end());
  hand_to_nobody(tree.root);
  // "C=c;D=d": the folders of the tree.
  std::string map;
  for (std::size_t pos = 0; pos < drives.size();) {
    std::size_t end = drives.find(';', pos);
    if (end == std::string::npos) end = drives.size();
    const std::string entry = drives.substr(pos, end - pos);
    map += (map.empty() ? "" : ";") + entry.substr(0, 2) + tree.path(entry.substr(2));
    pos = end + 1;
  }
  return test::run_process(program, args,
                           {{"ZOLT_DRIVES", map}, {"ZOLT_DISPLAY", "none"}, {"ZOLT_KEYS", tree.path("keys.txt")}},
                           tree.path(cwd), "", 30);
}

std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.insert(e.path().filename());
  return names;
}

// Keys: the first-run answer (used only when asked), then the exit
// confirmation, each key after the one before has been taken.
std::string quit_keys(const std::string& answer = "") {
  return "LINE:" + answer + "\nWAIT:200\nESC\nWAIT:300\nRETURN\n";
}

enum class SettingsFile { present, missing, unreadable, unlistable_folder };
enum class TableFile { present, missing, unreadable };

TEST(DataFilesThroughTheMenu, StartUpKeepsWhatExistsAndNeverWritesOverWhatItCannotRead) {
  const char* settings_names[] = {"present", "missing", "unreadable", "unlistable folder"};
  const char* table_names[] = {"present", "missing", "unreadable"};
  int cases = 0;
  for (SettingsFile s : {SettingsFile::present, SettingsFile::missing, SettingsFile::unreadable, SettingsFile::unlistable_folder}) {
    for (TableFile t : {TableFile::present, TableFile::missing, TableFile::unreadable}) {
      for (const std::string answer : {"", "N"}) {
        SCOPED_TRACE(std::string("settings ") + settings_names[static_cast<int>(s)] + ", table " +
                     table_names[static_cast<int>(t)] + ", answer \"" + answer + "\"");
        TempTree tree;
        tree.mkdir("c/MENU");
        if (s != SettingsFile::missing) tree.write("c/MENU/ZOLT_SYS.CFG", SETTINGS_FILE);
        if (t != TableFile::missing) tree.write("c/MENU/ZOLT_APL.CFG", TABLE_FILE);
        if (s == SettingsFile::unreadable) ::chmod(tree.path("c/MENU/ZOLT_SYS.CFG").c_str(), 0200);
        if (t == TableFile::unreadable) ::chmod(tree.path("c/MENU/ZOLT_APL.CFG").c_str(), 0200);
        const std::set<std::string> before = names_in(tree.path("c/MENU"));
        if (s == SettingsFile::unlistable_folder) ::chmod(tree.path("c/MENU").c_str(), 0300);

        const Outcome run = run_unprivileged({test::bin_program("ZOLT_EXE.EXE"), "C", "C:\\MENU"}, tree,
                                             quit_keys(answer));
        ::chmod(tree.path("c/MENU").c_str(), 0755);
        ++cases;

        const bool cannot_read =
            s == SettingsFile::unreadable || s == SettingsFile::unlistable_folder || t == TableFile::unreadable;
        const bool first_run = !cannot_read && (s == SettingsFile::missing || t == TableFile::missing);
        const bool written = !cannot_read && (!first_run || answer != "N");
        EXPECT_EQ(run.status, written ? 0 : 1) << run.out << run.err;
        EXPECT_EQ(run.out.find(test::u8s(u8"作成してもいいですか")) != std::string::npos, first_run) << run.out;
        if (cannot_read) {
          EXPECT_NE(run.out.find(test::u8s(u8"読み込めません")), std::string::npos) << run.out;
        }

        // What existed keeps its bytes; a missing file exists afterwards only
        // when it was created, with the first-run defaults.
        std::set<std::string> expected = before;
        if (written) expected.insert({"ZOLT_SYS.CFG", "ZOLT_APL.CFG"});
        EXPECT_EQ(names_in(tree.path("c/MENU")), expected);
        ::chmod(tree.path("c/MENU/ZOLT_SYS.CFG").c_str(), 0644);
        ::chmod(tree.path("c/MENU/ZOLT_APL.CFG").c_str(), 0644);
        if (s != SettingsFile::missing) {
          EXPECT_EQ(tree.read("c/MENU/ZOLT_SYS.CFG"), SETTINGS_FILE);
        } else if (written) {
          EXPECT_EQ(tree.read("c/MENU/ZOLT_SYS.CFG"), DEFAULT_SETTINGS);
        }
        if (t != TableFile::missing) {
          EXPECT_EQ(tree.read("c/MENU/ZOLT_APL.CFG"), TABLE_FILE);
        } else if (written) {
          EXPECT_EQ(tree.read("c/MENU/ZOLT_APL.CFG"), blank_table());
        }
      }
    }
  }
  EXPECT_EQ(cases, 24);
}

// Old files in a form the program rewrites differently (LF line ends, a
// lower-case folder), so that the old and the new bytes can be told apart.
const std::string OLD_SETTINGS = [] {
  std::string out;
  for (std::size_t pos = 0; pos < SETTINGS_FILE.size();) {
    const std::size_t end = SETTINGS_FILE.find("\r\n", pos);
    out += SETTINGS_FILE.substr(pos, end - pos) + "\n";
    pos = end + 2;
  }
  return out;
}();
const std::string OLD_TABLE = [] {
  std::string t = blank_table();
  t.replace(0, 96, record(2, "APP", "c:\\app", "bat"));
  return t;
}();

// kill -9 at any moment of a quit: each data file is its old bytes or its
// new bytes, never a mix or a stump; what the killed saves left beside them
// is gone after the next start. Bounded in count (and each run in time).
TEST(DataFilesThroughTheMenu, ASaveKilledAtAnyMomentLeavesOldOrNewBytes) {
  constexpr int KILLS = 50;
  TempTree tree;
  tree.mkdir("c/MENU");
  tree.write("keys.txt", "WAIT:20\nESC\nWAIT:30\nRETURN\n");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"ZOLT_DRIVES", "C=" + tree.path("c")}, {"ZOLT_DISPLAY", "none"}, {"ZOLT_KEYS", tree.path("keys.txt")}};
  int old_old = 0, new_new = 0, out_of_step = 0, torn = 0;
  unsigned seed = 12345;
  for (int i = 0; i < KILLS; ++i) {
    tree.write("c/MENU/ZOLT_SYS.CFG", OLD_SETTINGS);
    tree.write("c/MENU/ZOLT_APL.CFG", OLD_TABLE);
    seed = seed * 1103515245u + 12345u;
    const long delay_ms = 20 + static_cast<long>((seed >> 8) % 100);   // about where the quit saves
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const char* name : test::CLEARED_VARIABLES) ::unsetenv(name);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(tree.path("c").c_str()) != 0) ::_exit(126);
      ::execl(test::bin_program("ZOLT_EXE.EXE").c_str(), "ZOLT_EXE.EXE", "C", "C:\\MENU", nullptr);
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    ::usleep(static_cast<useconds_t>(delay_ms * 1000));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);

    const std::string settings = tree.read("c/MENU/ZOLT_SYS.CFG");
    const std::string table = tree.read("c/MENU/ZOLT_APL.CFG");
    const bool settings_old = settings == OLD_SETTINGS, settings_new = settings == SETTINGS_FILE;
    const bool table_old = table == OLD_TABLE, table_new = table == TABLE_FILE;
    if (!(settings_old || settings_new) || !(table_old || table_new)) {
      ++torn;
    } else if (settings_old && table_old) {
      ++old_old;
    } else if (settings_new && table_new) {
      ++new_new;
    } else {
      ++out_of_step;   // killed between the two renames
    }
  }
  EXPECT_EQ(torn, 0);
  std::cout << "[ figures  ] " << KILLS << " killed quits: " << old_old << " both old, " << new_new
            << " both new, " << out_of_step << " between the renames, " << torn << " torn\n";

  int leftovers = 0;
  for (const std::string& name : names_in(tree.path("c/MENU"))) leftovers += name.find(".new-") != std::string::npos;
  std::cout << "[ figures  ] " << leftovers << " files of killed saves beside the data files\n";

  // The next start clears what the killed saves left (one is planted, as the
  // kills above seldom land inside a write), and saves cleanly.
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  tree.write("c/MENU/.ZOLT_APL.CFG.new-" + std::to_string(gone) + "-0", TABLE_FILE.substr(0, 4096));
  tree.write("keys.txt", quit_keys());
  const Outcome clean = test::run_process(test::bin_program("ZOLT_EXE.EXE"), {"C", "C:\\MENU"},
                                          env, tree.path("c"), "", 30);
  EXPECT_EQ(clean.status, 0) << clean.err;
  EXPECT_EQ(names_in(tree.path("c/MENU")), (std::set<std::string>{"ZOLT_APL.CFG", "ZOLT_SYS.CFG"}));
  EXPECT_EQ(tree.read("c/MENU/ZOLT_APL.CFG"), TABLE_FILE);
}

// A quit whose table save passes the file-size limit: the write fails (the
// program is not killed by SIGXFSZ), the window waits for its key, the old
// table stays whole, nothing is left beside it, and the program does not end
// with status 0.
TEST(DataFilesThroughTheMenu, AQuitPastTheFileSizeLimitKeepsTheOldTable) {
  for (const bool key_for_the_window : {false, true}) {
    SCOPED_TRACE(key_for_the_window ? "with a key for the window" : "no key for the window");
    TempTree tree;
    tree.write("c/MENU/ZOLT_SYS.CFG", OLD_SETTINGS);
    tree.write("c/MENU/ZOLT_APL.CFG", OLD_TABLE);
    tree.write("keys.txt", quit_keys() + (key_for_the_window ? "WAIT:100\nRETURN\n" : ""));
    const Outcome run = test::run_process(
        "/usr/bin/prlimit", {"--fsize=4000", test::bin_program("ZOLT_EXE.EXE"), "C", "C:\\MENU"},
        {{"ZOLT_DRIVES", "C=" + tree.path("c")}, {"ZOLT_DISPLAY", "none"}, {"ZOLT_KEYS", tree.path("keys.txt")}},
        tree.path("c"), "", 30);
    // Without the key the program is found waiting at the window; with it,
    // the program ends with the failure status of a save that failed.
    EXPECT_EQ(run.status, key_for_the_window ? 2 : 3) << run.err;
    EXPECT_EQ(tree.read("c/MENU/ZOLT_APL.CFG"), OLD_TABLE);
    EXPECT_EQ(tree.read("c/MENU/ZOLT_SYS.CFG"), SETTINGS_FILE);   // small enough: saved
    EXPECT_EQ(names_in(tree.path("c/MENU")), (std::set<std::string>{"ZOLT_APL.CFG", "ZOLT_SYS.CFG"}));
  }
}

// A launch whose hand-over batch passes the file-size limit: the window, no
// partial hand-over file, the menu still usable, and the launcher ends
// normally after the quit with the data files whole.
TEST(DataFilesThroughTheMenu, ALaunchPastTheFileSizeLimitLeavesNoHandOverFile) {
  TempTree tree;
  tree.write("c/MENU/ZOLT_SYS.CFG", SETTINGS_FILE);
  tree.write("c/MENU/ZOLT_APL.CFG", TABLE_FILE);
  std::string autoexec;
  while (autoexec.size() < 30000) autoexec += "ECHO A LINE OF THE APPLICATION'S OWN START-UP FILE\r\n";
  tree.write("c/APP/AUTOEXEC.BAT", autoexec);
  // RETURN launches entry 1; the window takes a key; then the quit.
  tree.write("keys.txt", "WAIT:200\nRETURN\nWAIT:200\nRETURN\n" + quit_keys());
  const Outcome run = test::run_process(
      "/usr/bin/prlimit", {"--fsize=20000", test::bin_program("ZOLT306"), "C:\\MENU"},
      {{"ZOLT_DRIVES", "C=" + tree.path("c")}, {"ZOLT_DISPLAY", "none"}, {"ZOLT_KEYS", tree.path("keys.txt")}},
      tree.path("c"), "", 30);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_FALSE(tree.exists("c/ZOLT_BAT.BAT"));
  EXPECT_FALSE(tree.exists("c/ZOLT_DEV.CFG"));
  EXPECT_EQ(tree.read("c/MENU/ZOLT_APL.CFG"), TABLE_FILE);
  EXPECT_EQ(tree.read("c/MENU/ZOLT_SYS.CFG"), SETTINGS_FILE);
  EXPECT_EQ(run.out.find("ECHO A LINE"), std::string::npos) << "the batch must not have run";
}

// kill -9 during a deletion of an entry with its start-up files (DEL,
// RETURN, RETURN): the table on disk never holds the entry without its
// files, since the table is saved before the files go. Each kill lands
// within 2 ms after the first change on disk is seen (a file gone, or the
// table replaced), where a wrong order would show. Bounded in count.
TEST(DataFilesThroughTheMenu, ADeletionKilledAtAnyMomentNeverLeavesTheEntryWithoutItsFiles) {
  constexpr int KILLS = 40;
  TempTree tree;
  std::string table = blank_table();
  table.replace(0, 96, record(1, "APP", "C:\\APP", "ZAP"));
  tree.write("keys.txt", "WAIT:100\nDEL\nWAIT:50\nRETURN\nWAIT:50\nRETURN\nWAIT:200\nESC\nWAIT:100\nRETURN\n");
  const std::vector<std::pair<std::string, std::string>> env = {
      {"ZOLT_DRIVES", "C=" + tree.path("c")}, {"ZOLT_DISPLAY", "none"}, {"ZOLT_KEYS", tree.path("keys.txt")}};
  const auto fresh = [&] {
    tree.write("c/MENU/ZOLT_SYS.CFG", SETTINGS_FILE);
    tree.write("c/MENU/ZOLT_APL.CFG", table);
    tree.write("c/APP/AUTOEXEC.ZAP", "ECHO\r\n");
    tree.write("c/APP/CONFIG.ZAP", "FILES=20\r\n");
  };
  const auto inode_of = [&](const std::string& relative) {
    struct stat st {};
    return ::stat(tree.path(relative).c_str(), &st) == 0 ? st.st_ino : 0;
  };
  // The whole run once: the entry and its files go.
  fresh();
  const Outcome whole = test::run_process(test::bin_program("ZOLT_EXE.EXE"), {"C", "C:\\MENU"}, env, tree.path("c"), "", 30);
  ASSERT_EQ(whole.status, 0) << whole.err;
  ASSERT_EQ(tree.read("c/MENU/ZOLT_APL.CFG"), blank_table());
  ASSERT_FALSE(tree.exists("c/APP/AUTOEXEC.ZAP"));
  ASSERT_FALSE(tree.exists("c/APP/CONFIG.ZAP"));

  int registered = 0, gone_files_kept = 0, gone = 0, broken = 0;
  unsigned seed = 4711;
  for (int i = 0; i < KILLS; ++i) {
    fresh();
    const ino_t table_inode = inode_of("c/MENU/ZOLT_APL.CFG");
    seed = seed * 1103515245u + 12345u;
    const long delay_us = static_cast<long>((seed >> 8) % 2000);
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const char* name : test::CLEARED_VARIABLES) ::unsetenv(name);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(tree.path("c").c_str()) != 0) ::_exit(126);
      ::execl(test::bin_program("ZOLT_EXE.EXE").c_str(), "ZOLT_EXE.EXE", "C", "C:\\MENU", nullptr);
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // Until the first change on disk (at most 10 s), then the kill.
    for (int look = 0; look < 200'000; ++look) {
      if (!tree.exists("c/APP/AUTOEXEC.ZAP") || inode_of("c/MENU/ZOLT_APL.CFG") != table_inode) break;
      ::usleep(50);
    }
    ::usleep(static_cast<useconds_t>(delay_us));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const std::string saved = tree.read("c/MENU/ZOLT_APL.CFG");
    const bool entry = saved == table;
    const bool files = tree.exists("c/APP/AUTOEXEC.ZAP") && tree.exists("c/APP/CONFIG.ZAP");
    if (entry && files) {
      ++registered;
    } else if (!entry && saved == blank_table()) {
      ++(files ? gone_files_kept : gone);
    } else {
      ++broken;   // the entry without its files, or a table that is neither
    }
  }
  EXPECT_EQ(broken, 0);
  std::cout << "[ figures  ] " << KILLS << " killed deletions: " << registered << " entry and files kept, "
            << gone_files_kept << " entry gone with its files still there, " << gone << " both gone, " << broken
            << " entry left without its files\n";
}

// A hand-over batch left on a read-only drive C (run as an unprivileged
// user: root may delete anything): the menu cannot delete it and says so,
// and when the user confirms the exit the launcher does not run it, because
// the menu did not write it in this cycle. The loop ends normally.
TEST(DataFilesThroughTheMenu, AStaleBatchThatCannotBeDeletedIsNeverRun) {
  TempTree tree;
  tree.write("c/ZOLT_BAT.BAT", "@ECHO stale batch ran\r\n");
  tree.write("d/MENU/ZOLT_SYS.CFG", SETTINGS_FILE);
  tree.write("d/MENU/ZOLT_APL.CFG", TABLE_FILE);
  hand_to_nobody(tree.root);
  ::chmod(tree.path("c").c_str(), 0555);
  // A key for the message about the stale file, then the exit confirmed.
  const Outcome run = run_unprivileged({test::bin_program("ZOLT306"), "D:\\MENU"}, tree,
                                       "WAIT:200\nRETURN\n" + quit_keys(), "C=c;D=d", "c");
  ::chmod(tree.path("c").c_str(), 0755);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_NE(run.out.find(test::u8s(u8"前回の引き渡しファイルを削除できません")), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("stale batch ran"), std::string::npos) << "the stale batch must not run";
  EXPECT_TRUE(tree.exists("c/ZOLT_BAT.BAT"));
  EXPECT_EQ(tree.read("d/MENU/ZOLT_APL.CFG"), TABLE_FILE);
}

// The save at the end fails (the settings folder is read-only): after its
// notices on row 25 the menu ends with a failure status, and so does the
// launcher, never with 0.
TEST(DataFilesThroughTheMenu, AFailedSaveAtTheExitEndsTheLauncherWithAFailure) {
  TempTree tree;
  tree.write("c/MENU/ZOLT_SYS.CFG", SETTINGS_FILE);
  tree.write("c/MENU/ZOLT_APL.CFG", TABLE_FILE);
  hand_to_nobody(tree.root);
  ::chmod(tree.path("c/MENU").c_str(), 0555);
  // The exit confirmed, then a key for each file's notice.
  const Outcome run = run_unprivileged({test::bin_program("ZOLT306"), "C:\\MENU"}, tree,
                                       quit_keys() + "WAIT:200\nRETURN\nWAIT:200\nRETURN\n");
  ::chmod(tree.path("c/MENU").c_str(), 0755);
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_EQ(tree.read("c/MENU/ZOLT_SYS.CFG"), SETTINGS_FILE);
  EXPECT_EQ(tree.read("c/MENU/ZOLT_APL.CFG"), TABLE_FILE);
}

}  // namespace
}  // namespace zolt
