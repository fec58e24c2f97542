// End-to-end harness: the real programs driven through a private tmux server.
//
// Each TmuxHarness owns a tmux server of its own (tmux -L <unique name> -f
// /dev/null) with one 80 x 25 window, escape-time 10 and extended-keys
// always, so that modified keys reach the program as a real terminal reports
// them. A test starts ZOLT306 (or any command) in it, sends one key per call
// with tmux key names, waits until the screen shows a text, reads the screen
// and inspects the drives' files afterwards. The server is killed when the
// harness goes away.
//
//   TEST(Demo, StartsAndShowsItsTitle) {
//     ZOLT_E2E_REQUIRE_TMUX();
//     zolt::e2e::TempDir dir;
//     auto drives = zolt::e2e::make_demo_drives(dir.path());
//     zolt::e2e::TmuxHarness tmux;
//     ASSERT_TRUE(tmux.start_zolt(drives)) << tmux.diagnostics();
//     ASSERT_TRUE(tmux.wait_for(u8"ＺＯＬＴ <<Version 3.06>>")) << tmux.diagnostics();
//     tmux.send_key("Escape");
//   }
//
// All texts here are UTF-8 (what the terminal shows): write them as u8""
// literals, because ordinary literals are Shift-JIS in this build.
#pragma once
// (No <chrono> here: its C++20 unit suffixes do not convert to the CP932
// execution character set; times are plain milliseconds.)

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace zolt::e2e {

// True when a tmux binary is on the search path.
bool tmux_available();

// Skips the current test when tmux is missing.
#define ZOLT_E2E_REQUIRE_TMUX()                                   \
  do {                                                            \
    if (!::zolt::e2e::tmux_available()) GTEST_SKIP() << "tmux is not installed"; \
  } while (0)

// u8"" literal (char8_t) to std::string.
std::string utf8(std::u8string_view text);

// The folder of the built programs (ZOLT_BIN_DIR) and of the source tree.
std::string bin_dir();
std::string source_dir();

// A fresh temporary folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The demo drives made afresh under folder (by running make_demo FOLDER):
// drive C at FOLDER/c, floppy drive A at FOLDER/a (absent: no medium).
// Returns the ZOLT_DRIVES value that maps them, or "" when make_demo failed.
std::string make_demo_drives(const std::string& folder);

// Small file helpers for inspecting the drives afterwards (host paths).
std::optional<std::string> read_file(const std::string& host_path);
bool write_file(const std::string& host_path, std::string_view bytes);
bool file_exists(const std::string& host_path);

using Environment = std::vector<std::pair<std::string, std::string>>;

class TmuxHarness {
 public:
  TmuxHarness();
  ~TmuxHarness();   // kills the server and everything in it
  TmuxHarness(const TmuxHarness&) = delete;
  TmuxHarness& operator=(const TmuxHarness&) = delete;

  // Starts argv in the window (width x height) with the extra environment
  // (TERM is tmux-256color, COLORTERM unset, HOME a fresh folder of the
  // harness's own, PATH the test's, unless env says otherwise) in
  // the working folder cwd ("" = the current one). The pane stays after the
  // command ends so that its status and last screen can be read.
  bool start(const std::vector<std::string>& argv, const Environment& env = {},
             const std::string& cwd = "", int width = 80, int height = 25);
  // Starts bin_dir()/ZOLT306 with ZOLT_DRIVES=drives and the arguments
  // (default: the settings folder C:\ZOLT), working folder the root of the
  // first drive in drives.
  bool start_zolt(const std::string& drives, const std::vector<std::string>& args = {"C:\\ZOLT"},
                  const Environment& env = {});
  // Starts an interactive /bin/sh (no line editing of its own, so it shows
  // what the terminal's own modes do) for tests that run commands in it with
  // type_line.
  bool start_shell(const Environment& env = {}, const std::string& cwd = "");

  // One key, by tmux name: "Enter", "Escape", "Tab", "S-Tab", "BSpace",
  // "Up", "PageDown", "F1", "S-F3", "C-Enter", "a", "1", "S-1"...
  bool send_key(std::string_view tmux_key);
  // Literal text, sent as typed (UTF-8, e.g. Japanese from an input method).
  bool send_text(std::string_view utf8_text);
  // Raw bytes written to the program as if the terminal sent them.
  bool send_bytes(std::string_view bytes);
  // Text followed by Enter.
  bool type_line(std::string_view utf8_text);

  // The screen as plain text (UTF-8), rows joined by "\n", trailing blanks of
  // each row removed.
  std::string screen();
  std::vector<std::string> screen_lines();
  // The screen with its colour attributes (capture-pane -p -e).
  std::string screen_escaped();

  // Polls the screen until it contains text (UTF-8); false on timeout.
  bool wait_for(std::string_view text, int timeout_ms = 15000);
  // Polls until the screen no longer contains text.
  bool wait_gone(std::string_view text, int timeout_ms = 15000);
  // Polls until the screen stays unchanged for quiet (the program is idle).
  bool wait_stable(int quiet_ms = 300,
                   int timeout_ms = 15000);

  // The command in the pane has ended; its exit status (nullopt while it
  // runs, or on timeout).
  std::optional<int> wait_exit(int timeout_ms = 15000);
  bool running();
  // The process id of the pane's command (0 when unknown).
  int pane_pid();
  // Sends a signal to the pane's command.
  bool signal(int signal_number);
  // The terminal's foreground process group (the job a shell in the pane
  // runs now; 0 when unknown), and a signal to the whole of it, as the
  // terminal or `kill -SIG -PGID` would send it.
  int foreground_group();
  bool signal_foreground(int signal_number);

  // A tmux format of the pane, e.g. "#{alternate_on}", "#{cursor_x}",
  // "#{cursor_y}", "#{cursor_flag}", "#{pane_width}".
  std::string pane_format(std::string_view format);
  // Resizes the window.
  bool resize(int width, int height);

  // What to print when an assertion fails: the socket, the last tmux error
  // and the screen as it stands.
  std::string diagnostics();

  // Runs "tmux -L <socket> -f /dev/null ARGS" and returns its standard output
  // (nullopt when it failed); for anything the helpers above do not cover.
  std::optional<std::string> tmux(const std::vector<std::string>& args);

  const std::string& socket() const { return socket_; }

 private:
  TempDir home_;   // HOME of everything started in the pane
  std::string socket_;
  std::string target_;
  std::string last_error_;
  bool started_ = false;
};

}  // namespace zolt::e2e
