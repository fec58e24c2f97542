// zolt import killed at any moment: at every file operation of its work
// (the library kill_point ends it just before the Nth one, so the moments
// between its renames are among them) and 500 times at random moments of a
// whole run. Each file is then its old or its new bytes, never a mix or a
// stump; after the next start (of zolt, or of the menu: both run
// finish_cut_short_save before they read the files), both files are the old
// ones or both the new ones, and nothing is left beside them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tools/zolt/zolt_fixture.h"

namespace zolt::test {
namespace {

double now_seconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

class ZoltImportKilled : public ZoltTool {
 protected:
  ZoltImportKilled() {
    DataTables old_data = menu_tables();
    old_data.settings.workEditor = "OLD";
    old_data.table[1] = record(2, "old entry", "", "C:\\OLD", "OLD", 'O');
    old_settings = encode_settings_file(old_data.settings);
    old_table = encode_table_file(old_data.table);
    drives.tree.write("new.toml", base_document());
    const DocumentReading next = read_document(base_document());
    new_settings = encode_settings_file(next.data.settings);
    new_table = encode_table_file(next.data.table);
  }

  void put_old_files() const {
    drives.tree.write("c/ZOLT/ZOLT_SYS.CFG", old_settings);
    drives.tree.write("c/ZOLT/ZOLT_APL.CFG", old_table);
  }

  // Starts zolt import, with the environment of the tests and extra.
  pid_t start_import(const std::vector<std::pair<std::string, std::string>>& extra) const {
    std::vector<std::pair<std::string, std::string>> env = drives.env();
    env.insert(env.end(), extra.begin(), extra.end());
    const std::string program = bin_program("zolt");
    const std::string document = drives.tree.path("new.toml");
    const std::string cwd = drives.tree.path("c");
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (const char* name : CLEARED_VARIABLES) ::unsetenv(name);
      for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      if (::chdir(cwd.c_str()) != 0) ::_exit(126);
      ::execl(program.c_str(), "zolt", "import", document.c_str(), "C:\\ZOLT", nullptr);
      ::_exit(127);
    }
    return pid;
  }

  enum class State { old_files, new_files, out_of_step, torn };

  State state() const {
    const std::string s = settings_file(), t = table_file();
    const bool s_old = s == old_settings, s_new = s == new_settings;
    const bool t_old = t == old_table, t_new = t == new_table;
    if (!(s_old || s_new) || !(t_old || t_new)) return State::torn;
    if (s_old && t_old) return State::old_files;
    if (s_new && t_new) return State::new_files;
    return State::out_of_step;
  }

  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(drives.tree.path("c/ZOLT"))) out.insert(e.path().filename());
    return out;
  }

  // The next start after a kill: zolt finishes what the killed save left,
  // as the menu's start does, and takes away what it left beside the files.
  void next_start(int kill, State raw) const {
    const Outcome again = zolt({"export", "C:\\ZOLT"});
    EXPECT_EQ(again.status, 0) << again.err;
    const State after = state();
    EXPECT_TRUE(after == State::old_files || after == State::new_files) << "kill " << kill;
    if (raw == State::new_files) {
      EXPECT_EQ(after, State::new_files) << "kill " << kill;
    }
    EXPECT_EQ(names(), (std::set<std::string>{"ZOLT_APL.CFG", "ZOLT_SYS.CFG"})) << "kill " << kill;
  }

  std::string old_settings, old_table, new_settings, new_table;
};

TEST_F(ZoltImportKilled, AtEveryFileOperationBothFilesAreOldOrBothNew) {
  const std::vector<std::pair<std::string, std::string>> preload = {
      {"LD_PRELOAD", ZOLT_KILL_POINT_LIBRARY}, {"ASAN_OPTIONS", "verify_asan_link_order=0"}};
  int points = 0, out_of_step = 0, torn = 0;
  for (int n = 1; n < 200; ++n) {
    put_old_files();
    std::vector<std::pair<std::string, std::string>> env = preload;
    env.emplace_back("ZOLT_KILL_POINT", std::to_string(n));
    const pid_t pid = start_import(env);
    ASSERT_GT(pid, 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) {   // it ran to its end: every moment has been tried
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(state(), State::new_files);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << n;
    ++points;
    const State raw = state();
    torn += raw == State::torn;
    out_of_step += raw == State::out_of_step;
    next_start(n, raw);
    if (raw == State::out_of_step) {
      // The same kill again, and the menu's own start to finish it: it
      // loads both new files (and its exit save keeps them so).
      put_old_files();
      const pid_t again = start_import(env);
      ::waitpid(again, &status, 0);
      ASSERT_EQ(state(), State::out_of_step);
      drives.tree.write("keys.txt", "WAIT:200\nESC\nWAIT:300\nRETURN\n");
      const Outcome menu = run_process(bin_program("ZOLT_EXE.EXE"), {"C", "C:\\ZOLT"},
                                       {{"ZOLT_DRIVES", "C=" + drives.tree.path("c")}, {"ZOLT_DISPLAY", "none"},
                                        {"ZOLT_KEYS", drives.tree.path("keys.txt")}},
                                       drives.tree.path("c"), "", 30);
      EXPECT_EQ(menu.status, 0) << menu.err;
      EXPECT_EQ(state(), State::new_files);
      EXPECT_EQ(names(), (std::set<std::string>{"ZOLT_APL.CFG", "ZOLT_SYS.CFG"}));
    }
  }
  EXPECT_GT(points, 8);   // the stages, the journal and both renames at least
  EXPECT_GT(out_of_step, 0) << "no kill landed between the renames";
  EXPECT_EQ(torn, 0);
  std::cout << "[ figures  ] killed at each of " << points << " file operations: " << out_of_step
            << " between the renames (finished by the next start), " << torn << " torn\n";
}

TEST_F(ZoltImportKilled, FiveHundredKillsAtRandomMomentsLeaveBothOldOrBothNew) {
  constexpr int KILLS = 500;
  // How long a whole import takes here (the median of a few): the kills
  // land within it, a few just after it.
  std::vector<double> times;
  for (int i = 0; i < 7; ++i) {
    put_old_files();
    const double start = now_seconds();
    const pid_t pid = start_import({});
    int status = 0;
    ::waitpid(pid, &status, 0);
    times.push_back(now_seconds() - start);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::sort(times.begin(), times.end());
  const double longest = times[times.size() / 2] * 1.1;
  std::mt19937 rng(4242);
  std::uniform_real_distribution<double> moment(0.0, longest);
  int old_files = 0, new_files = 0, out_of_step = 0, torn = 0, finished = 0;
  for (int i = 0; i < KILLS; ++i) {
    put_old_files();
    const double delay = moment(rng);
    const pid_t pid = start_import({});
    ASSERT_GT(pid, 0);
    timespec wait{static_cast<time_t>(delay), static_cast<long>((delay - static_cast<double>(static_cast<time_t>(delay))) * 1e9)};
    ::nanosleep(&wait, nullptr);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    finished += WIFEXITED(status);
    const State raw = state();
    old_files += raw == State::old_files;
    new_files += raw == State::new_files;
    out_of_step += raw == State::out_of_step;
    torn += raw == State::torn;
    next_start(i, raw);
    if (HasFailure()) break;
  }
  EXPECT_EQ(torn, 0);
  std::cout << "[ figures  ] " << KILLS << " kills within " << static_cast<int>(longest * 1000 + 0.5)
            << " ms of an import: " << old_files << " both old, " << new_files << " both new (" << finished
            << " of them after it ended), " << out_of_step << " between the renames, " << torn
            << " torn; after the next start all both old or both new\n";
}

}  // namespace
}  // namespace zolt::test
