// Launches through the real programs: the menu writes the hand-over files,
// the launcher runs them with the command interpreter, ADDDRV and DELDRV, and
// starts the menu again on the same drive and folder.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

namespace fs = std::filesystem;

const std::string TITLE = utf8(u8"ＺＯＬＴ <<Version 3.06>>");

// One record of ZOLT_APL.CFG, as far as these tests need it.
struct Entry {
  int number = 0;
  int launch_kind = 0;
  std::string directory, extension;
  unsigned devices = 0;
};

std::string field(const std::string& bytes, std::size_t offset, std::size_t width) {
  std::string text = bytes.substr(offset, width);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::vector<Entry> read_entries(const std::string& host_path) {
  std::vector<Entry> entries;
  const std::optional<std::string> bytes = read_file(host_path);
  if (!bytes) return entries;
  for (std::size_t n = 1; n * 96 <= bytes->size(); ++n) {
    const std::string r = bytes->substr((n - 1) * 96, 96);
    Entry e;
    e.number = static_cast<int>(n);
    e.launch_kind = static_cast<std::int16_t>(static_cast<unsigned char>(r[0]) | (static_cast<unsigned char>(r[1]) << 8));
    e.directory = field(r, 60, 30);
    e.extension = field(r, 90, 3);
    e.devices = static_cast<unsigned char>(r[94]) | (static_cast<unsigned char>(r[95]) << 8);
    entries.push_back(e);
  }
  return entries;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string join_crlf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The host path of a DOS path on drive C (names matched without regard to
// case, as the programs match them); nullopt when a component is missing.
std::optional<fs::path> host_of(const std::string& drive_c, const std::string& dos_path) {
  if (dos_path.size() < 2 || (dos_path[0] != 'C' && dos_path[0] != 'c') || dos_path[1] != ':') return std::nullopt;
  fs::path at = drive_c;
  std::stringstream parts(dos_path.substr(2));
  std::string part;
  while (std::getline(parts, part, '\\')) {
    if (part.empty()) continue;
    bool found = false;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(at, ec)) {
      if (strcasecmp(item.path().filename().c_str(), part.c_str()) == 0) {
        at = item.path();
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return at;
}

bool wait_for_file(const std::string& host_path, int timeout_ms = 15000) {
  for (int waited = 0; waited < timeout_ms; waited += 50) {
    if (file_exists(host_path)) return true;
    usleep(50 * 1000);
  }
  return false;
}

// The demo drives with a drive D besides, a folder C:\WORK to start the
// launcher in, and the driver state file on drive C where a batch can read it.
class LaunchThroughTheLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    drives_ = make_demo_drives(dir_.path());
    ASSERT_FALSE(drives_.empty()) << "make_demo failed";
    c_ = dir_.path() + "/c";
    fs::create_directories(dir_.path() + "/d");
    fs::create_directories(c_ + "/WORK");
    drives_ += ";D=" + dir_.path() + "/d";
    state_file_ = c_ + "/DRIVERS.STA";
    entries_ = read_entries(c_ + "/ZOLT/ZOLT_APL.CFG");
    settings_ = split_lines(read_file(c_ + "/ZOLT/ZOLT_SYS.CFG").value_or(""));
    ASSERT_EQ(settings_.size(), 37u) << "the demo's ZOLT_SYS.CFG";
  }

  unsigned defined_devices() const { return static_cast<unsigned>(std::atoi(settings_[33].c_str())); }

  // The first batch launch of the demo with or without character devices.
  std::optional<Entry> batch_entry(bool with_devices) const {
    for (const Entry& e : entries_) {
      if (e.launch_kind != 2) continue;
      if (((e.devices & defined_devices()) != 0) == with_devices) return e;
    }
    return std::nullopt;
  }

  fs::path autoexec_of(const Entry& e) const {
    return host_of(c_, e.directory + "\\AUTOEXEC." + e.extension).value_or(fs::path());
  }

  // Adds lines to an entry's AUTOEXEC file: before and after its own lines.
  void wrap_autoexec(const Entry& e, const std::vector<std::string>& before, const std::vector<std::string>& after) {
    const fs::path path = autoexec_of(e);
    ASSERT_FALSE(path.empty()) << "no AUTOEXEC." << e.extension << " in " << e.directory;
    std::vector<std::string> lines = before;
    for (const std::string& line : split_lines(read_file(path).value_or(""))) lines.push_back(line);
    lines.insert(lines.end(), after.begin(), after.end());
    ASSERT_TRUE(write_file(path, join_crlf(lines)));
  }

  void save_settings() { ASSERT_TRUE(write_file(c_ + "/ZOLT/ZOLT_SYS.CFG", join_crlf(settings_))); }

  void start(const Environment& extra = {}) {
    Environment env{{"ZOLT_DRIVES", drives_}, {"ZOLT_DRIVER_STATE", state_file_}};
    env.insert(env.end(), extra.begin(), extra.end());
    ASSERT_TRUE(tmux_.start({bin_dir() + "/ZOLT306", "C:\\ZOLT"}, env, c_ + "/WORK")) << tmux_.diagnostics();
    ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
    tmux_.wait_stable(400);
  }

  // One key, then the menu is given time to take it: the main key loop
  // discards keys typed ahead, so keys are sent one at a time.
  void key(const std::string& name) {
    tmux_.send_key(name);
    tmux_.wait_stable(400);
  }

  // Moves the cursor to entry n from page 1, row 1: → per page, then the
  // row's digit.
  void select(int n) {
    for (int page = 1; page < (n - 1) / 10 + 1; ++page) key("Right");
    const int row = (n - 1) % 10 + 1;
    key(std::string(1, "1234567890"[row - 1]));
  }

  // After a hand-over: the marker file appears while the launcher runs the
  // batch, then the menu comes back.
  void expect_round_trip(const std::string& marker) {
    ASSERT_TRUE(wait_for_file(c_ + "/" + marker)) << marker << "\n" << tmux_.diagnostics();
    ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
    tmux_.wait_stable(400);
    EXPECT_FALSE(file_exists(c_ + "/ZOLT_BAT.BAT"));
    EXPECT_FALSE(file_exists(c_ + "/ZOLT_DEV.CFG"));
  }

  // Where the launcher stands now: external command 3 writes it to a file.
  std::string current_location() {
    const std::string where = c_ + "/WHERE.TXT";
    key("S-F3");
    if (!wait_for_file(where)) return "(no WHERE.TXT)\n" + tmux_.diagnostics();
    tmux_.wait_for(TITLE);
    tmux_.wait_stable(400);
    const std::string text = read_file(where).value_or("");
    fs::remove(where);
    return split_lines(text).empty() ? "" : split_lines(text)[0];
  }

  TempDir dir_;
  std::string drives_, c_, state_file_;
  std::vector<Entry> entries_;
  std::vector<std::string> settings_;
  TmuxHarness tmux_;
};

TEST_F(LaunchThroughTheLauncher, BatchLaunchesRunAndTheMenuComesBackInPlace) {
  const std::optional<Entry> plain = batch_entry(false);
  const std::optional<Entry> with_devices = batch_entry(true);
  ASSERT_TRUE(plain) << "the demo has no batch launch without devices";
  ASSERT_TRUE(with_devices) << "the demo has no batch launch with character devices";

  // A driver loaded by hand in the plain launch: with no device list, the
  // launcher must not run DELDRV, so it stays recorded.
  ASSERT_TRUE(write_file(c_ + "/EXTRA.COM", "\xc3"));
  ASSERT_TRUE(write_file(c_ + "/EXTRA.CFG", "DEVICE=C:\\EXTRA.COM\r\n"));
  // Both batches end away from where the launcher started (C:\WORK).
  wrap_autoexec(*plain, {"ADDDRV C:\\EXTRA.CFG>NUL"}, {"CD \\", "D:", "ECHO ran>C:\\PLAIN.TXT"});
  // The device launch shows what was loaded while it ran.
  wrap_autoexec(*with_devices, {},
                {"CD \\", "TYPE C:\\DRIVERS.STA>C:\\LOADED.TXT", "D:", "ECHO ran>C:\\DEVICES.TXT"});
  settings_[8] = "CD >C:\\WHERE.TXT";   // external command 3
  save_settings();
  start();

  select(plain->number);
  tmux_.send_key("Enter");
  expect_round_trip("PLAIN.TXT");
  const std::string after_plain = read_file(state_file_).value_or("");
  EXPECT_NE(after_plain.find("EXTRA.COM"), std::string::npos)
      << "DELDRV ran without a device list; driver state:\n" << after_plain;
  EXPECT_EQ(current_location(), "C:\\WORK");

  select(with_devices->number);
  tmux_.send_key("Enter");
  expect_round_trip("DEVICES.TXT");
  const std::string loaded = read_file(c_ + "/LOADED.TXT").value_or("");
  EXPECT_NE(loaded.find("EXTRA.COM"), std::string::npos) << loaded;
  EXPECT_GT(split_lines(loaded).size(), split_lines(after_plain).size())
      << "ADDDRV loaded nothing from the device list:\n" << loaded;
  // DELDRV forgot every driver, the one loaded by hand included.
  const std::string after_devices = read_file(state_file_).value_or("");
  EXPECT_EQ(after_devices.find("EXTRA.COM"), std::string::npos) << after_devices;
  EXPECT_EQ(current_location(), "C:\\WORK");

  // Quitting leaves no batch behind, so the launcher ends.
  key("Escape");
  ASSERT_TRUE(tmux_.wait_for(utf8(u8"ＺＯＬＴを終了してもいいですか？"))) << tmux_.diagnostics();
  tmux_.send_key("Enter");
  // (Only that it ended: under load tmux at times marks the pane dead
  // before it has collected the exit status.)
  bool ended = false;
  for (int waited = 0; waited < 15000 && !ended; waited += 50) {
    ended = !tmux_.running();
    if (!ended) usleep(50 * 1000);
  }
  EXPECT_TRUE(ended) << tmux_.diagnostics();
}

// The demo's DOS entry: its hand-over batch runs HELLO.COM in DOSBox without
// a display; the program's line shows on the console, its file lands in the
// host folder, ERRORLEVEL 7 comes back and the batch stays where it was.
TEST_F(LaunchThroughTheLauncher, TheDosProgramRunsInTheEmulatorFromTheHandOverBatch) {
  if (::access("/usr/bin/dosbox", X_OK) != 0) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh)";
  std::optional<Entry> dos_entry;
  for (const Entry& e : entries_) {
    if (e.launch_kind == 2 && e.extension == "DOS") dos_entry = e;
  }
  ASSERT_TRUE(dos_entry) << "the demo has no DOS entry";
  wrap_autoexec(*dos_entry, {}, {"CD >C:\\DOSCD.TXT", "ECHO ran>C:\\DOSRUN.TXT"});
  settings_[8] = "CD >C:\\WHERE.TXT";   // external command 3
  save_settings();
  start({{"ZOLT_DOS_TIMEOUT", "60"}});

  select(dos_entry->number);
  tmux_.send_key("Enter");
  ASSERT_TRUE(tmux_.wait_for("Hello from DOS: HELLO.COM runs in the DOS emulator.", 30000)) << tmux_.diagnostics();
  EXPECT_TRUE(tmux_.wait_for(utf8(u8"HELLO.COM は ERRORLEVEL 7 で終わりました。"))) << tmux_.diagnostics();
  EXPECT_TRUE(tmux_.wait_for("HELLO.COM wrote this file on drive C.")) << tmux_.diagnostics();
  expect_round_trip("DOSRUN.TXT");
  EXPECT_EQ(read_file(c_ + "/HELLO.TXT").value_or(""), "HELLO.COM wrote this file on drive C.\r\n");
  EXPECT_EQ(split_lines(read_file(c_ + "/DOSCD.TXT").value_or("")), std::vector<std::string>{"C:\\WORK"});
  EXPECT_EQ(current_location(), "C:\\WORK");
}

// At the interpreter's prompt in a terminal: the DOS program's output is
// shown there, ERRORLEVEL 7 holds, the folder is the same and the terminal
// still takes typed lines afterwards.
TEST_F(LaunchThroughTheLauncher, TheDosProgramRunsFromThePromptInATerminal) {
  if (::access("/usr/bin/dosbox", X_OK) != 0) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh)";
  ASSERT_TRUE(tmux_.start({bin_dir() + "/COMMAND"}, {{"ZOLT_DRIVES", drives_}, {"ZOLT_DOS_TIMEOUT", "60"}},
                          c_ + "/WORK"))
      << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for("C:\\WORK>")) << tmux_.diagnostics();
  tmux_.type_line("C:\\APPS\\HELLO\\HELLO");
  ASSERT_TRUE(tmux_.wait_for("Hello from DOS: HELLO.COM runs in the DOS emulator.", 30000)) << tmux_.diagnostics();
  tmux_.type_line("IF ERRORLEVEL 7 ECHO seven held");
  EXPECT_TRUE(tmux_.wait_for("\nseven held")) << tmux_.diagnostics();
  tmux_.type_line("TYPE C:\\HELLO.TXT");
  EXPECT_TRUE(tmux_.wait_for("\nHELLO.COM wrote this file on drive C.")) << tmux_.diagnostics();
  tmux_.type_line("EXIT");
  EXPECT_EQ(tmux_.wait_exit(), 0) << tmux_.diagnostics();
  EXPECT_EQ(tmux_.screen().find("C:\\>"), std::string::npos) << "the prompt left C:\\WORK\n" << tmux_.diagnostics();
}

TEST_F(LaunchThroughTheLauncher, ShiftF1OpensTheWorkEditorOnTheSelectedAutoexec) {
  const std::optional<Entry> entry = batch_entry(false);
  ASSERT_TRUE(entry);
  // A work editor that records its arguments: a host program on drive C.
  const std::string log = dir_.path() + "/editor.log";
  fs::create_directories(c_ + "/TOOLS");
  ASSERT_TRUE(write_file(c_ + "/TOOLS/RECEDIT", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >\"$EDITOR_LOG\"\n"));
  fs::permissions(c_ + "/TOOLS/RECEDIT", fs::perms::owner_all);
  settings_[0] = "C:\\TOOLS\\RECEDIT";   // workEditor
  settings_[6] = "$$E1 $$A";             // external command 1
  save_settings();
  start({{"EDITOR_LOG", log}});

  select(entry->number);
  tmux_.send_key("S-F1");
  ASSERT_TRUE(wait_for_file(log)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  const std::vector<std::string> args = split_lines(read_file(log).value_or(""));
  ASSERT_EQ(args.size(), 1u) << read_file(log).value_or("");
  std::error_code ec;
  EXPECT_TRUE(fs::equivalent(args[0], autoexec_of(*entry), ec)) << args[0] << " vs " << autoexec_of(*entry);
  EXPECT_FALSE(file_exists(c_ + "/ZOLT_BAT.BAT"));
}

}  // namespace
}  // namespace zolt::e2e
