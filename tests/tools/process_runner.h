// For the tests that start the real programs: a temporary folder tree and a
// runner that starts a program with a chosen environment, working folder and
// input, and collects its status, standard output and standard error.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <time.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace zolt::test {

// Host names and text in UTF-8 (u8"" literals), as std::string.
inline std::string u8s(const char8_t* text) { return reinterpret_cast<const char*>(text); }

inline std::string bin_program(const std::string& name) { return std::string(ZOLT_BIN_DIR) + "/" + name; }

class TempTree {
 public:
  TempTree() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt-tools-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    root = made != nullptr ? made : "";
  }
  ~TempTree() {
    std::error_code ec;
    // Read-only files and folders must not stop the clean-up.
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(root, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string path(const std::string& relative) const { return root + "/" + relative; }
  void mkdir(const std::string& relative) const { std::filesystem::create_directories(path(relative)); }
  void write(const std::string& relative, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    std::ofstream out(path(relative), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string read(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(path(relative)); }
  void copy_program(const std::string& from, const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    std::filesystem::copy_file(from, path(relative), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(path(relative), std::filesystem::perms::owner_all);
  }

  std::string root;
};

struct Outcome {
  int status = -1;      // exit status; -2 when the program had to be stopped
  std::string out;
  std::string err;
};

// Variables of the outer environment that would change what the programs
// do; the runner removes them before applying the test's own.
inline const char* const CLEARED_VARIABLES[] = {
    "ZOLT", "ZOLT_DRIVES", "ZOLT_DOS_PATH", "COMSPEC", "ZOL_BOOT", "ZOLT_DRIVER_STATE",
    "ZOLT_CONSOLE", "ZOLT_DISPLAY", "ZOLT_KEYS", "ZOLEXT", "ZOLT_FAKE_MENU", "ZOLT_FAKE_STATUS",
    "ZOL_DRIVE", "ZOL_AUTOEXEC", "ZOL_CONFIG", "ZOL_TARGET", "ZOL_SYSEXT", "ZOL_PARAMS"};

// Starts program (argv[0] = program) in cwd with the environment changes
// (an empty value removes the variable) and input on its standard input.
// A program that runs longer than timeout is killed (status -2), so a test
// that would hang fails instead.
inline Outcome run_process(const std::string& program, const std::vector<std::string>& args,
                       const std::vector<std::pair<std::string, std::string>>& env,
                       const std::string& cwd, const std::string& input = {},
                       int timeout_seconds = 60) {
  Outcome run;
  char out_name[] = "/tmp/zolt-run-out-XXXXXX";
  char err_name[] = "/tmp/zolt-run-err-XXXXXX";
  char in_name[] = "/tmp/zolt-run-in-XXXXXX";
  int out_fd = ::mkstemp(out_name);
  int err_fd = ::mkstemp(err_name);
  int in_fd = ::mkstemp(in_name);
  if (out_fd < 0 || err_fd < 0 || in_fd < 0) return run;
  if (::write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) return run;
  ::lseek(in_fd, 0, SEEK_SET);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  pid_t pid = ::fork();
  if (pid == 0) {
    for (const char* name : CLEARED_VARIABLES) ::unsetenv(name);
    for (const auto& [name, value] : env) {
      if (value.empty()) {
        ::unsetenv(name.c_str());
      } else {
        ::setenv(name.c_str(), value.c_str(), 1);
      }
    }
    ::dup2(in_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::setsid();   // no controlling terminal: the programs see files only
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // (<chrono> cannot be used here: the build's execution character set has
  // no form for its micro sign.)
  timespec start {};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  int status = 0;
  for (;;) {
    pid_t w = ::waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    if (w < 0 || now.tv_sec - start.tv_sec > timeout_seconds) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.status = -2;
      break;
    }
    ::usleep(2000);
  }
  auto slurp = [](const char* name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  run.out = slurp(out_name);
  run.err = slurp(err_name);
  ::close(out_fd);
  ::close(err_fd);
  ::close(in_fd);
  ::unlink(out_name);
  ::unlink(err_name);
  ::unlink(in_name);
  return run;
}

}  // namespace zolt::test
