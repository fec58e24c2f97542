// A small world for the menu's tests: drive C (and, when asked for, floppy
// drive A) in a temporary host folder, a headless host with a manual clock
// and recording processes, and a MenuState on it.
//
//   zolt::test::MenuWorld world;                       // drive C only
//   zolt::test::MenuWorld world({.floppy = true});     // and floppy A (inserted)
//   world.write_file("MENU/ZOLT_SYS.CFG", bytes);      // host side, under drive C
//   world.set_command_line("C C:\\MENU");              // what the launcher passes
//   world.push_key(zolt::KEY_RETURN);
//   world.push_key_in(1.0, zolt::KEY_ESC);            // one second from now
//   world.row_text(25), world.row_utf8(1), world.pixel(145, 118)
//
// Or derive a test from zolt::test::MenuTest, which holds one MenuWorld.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "menu/model/menu_state.h"
#include "menu/program/main_screen.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/sjis.h"

namespace zolt::test {

// UTF-8 text from a u8"" literal, to compare with row_utf8 and host names.
inline std::string u8s(std::u8string_view s) { return std::string(s.begin(), s.end()); }

// A fresh host folder, removed with everything in it at the end.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "zolt_menu_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct MenuWorldOptions {
  bool floppy = false;            // map drive A as a 1 MB floppy drive
  bool floppy_inserted = true;    // its folder exists (else: not ready)
};

// The tool programs in the root of drive C in every MenuWorld.
inline constexpr const char* TOOL_PROGRAMS[] = {"VZ", "FD", "MI", "MIFES"};

class MenuWorld {
 public:
  explicit MenuWorld(MenuWorldOptions options = {}) : front(clock) {
    // Dos moves the working directory onto drive C; it is put back at the end.
    if (char* cwd = ::getcwd(nullptr, 0)) {
      original_cwd_ = cwd;
      ::free(cwd);
    }
    ::unsetenv("ZOLEXT");
    ::unsetenv("ZOLT");
    clock.set(DateTime{2026, 12, 20, 10, 20, 30, 0});
    drive_c = temp.path() + "/c";
    std::filesystem::create_directories(drive_c);
    // The editors and file managers that the tests' settings name are
    // installed in the root of drive C, the menu's current folder, so that
    // the menu finds them (it refuses to start a tool it cannot find).
    for (const char* tool : TOOL_PROGRAMS) std::ofstream(drive_c + "/" + tool + ".COM");
    std::string map = "C=" + drive_c;
    if (options.floppy) {
      drive_a = temp.path() + "/a";
      if (options.floppy_inserted) std::filesystem::create_directories(drive_a);
      map += ";A=" + drive_a + ",fd";
    }
    std::string error;
    std::optional<DriveMap> drives = DriveMap::parse(map, temp.path(), error);
    if (!drives) throw std::runtime_error("drive map: " + error);
    dos = std::make_unique<Dos>(std::move(*drives));
    host = std::make_unique<Host>(*dos, front, clock, processes);
    state = std::make_unique<MenuState>(*host);
    // The screens give the main screen back after an outside command, as in
    // the menu program.
    state->rebuild_main_screen = rebuild_after_command;
  }
  ~MenuWorld() {
    ::unsetenv("ZOLEXT");
    ::unsetenv("ZOLT");
    if (original_cwd_.empty() || ::chdir(original_cwd_.c_str()) != 0) {
      [[maybe_unused]] const int ignored = ::chdir(std::filesystem::temp_directory_path().c_str());
    }
  }
  MenuWorld(const MenuWorld&) = delete;
  MenuWorld& operator=(const MenuWorld&) = delete;

  TempDir temp;
  std::string drive_c;            // host folder of drive C
  std::string drive_a;            // host folder of floppy A ("" when not mapped)
  ManualClock clock;
  HeadlessFrontEnd front;
  RecordingProcesses processes;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Host> host;
  std::unique_ptr<MenuState> state;

  // -- the command line ------------------------------------------------------
  // The words the launcher passes (Shift-JIS), parsed afresh at the next
  // command_argument.
  void set_command_line(const std::string& line) {
    state->raw_command_line = line;
    state->command_line_parsed = false;
    state->command_line_words.clear();
  }

  // -- host files under drive C (relative paths, "/" separated, UTF-8) -------
  std::string host_path(const std::string& relative) const { return drive_c + "/" + relative; }
  void make_dir(const std::string& relative) const { std::filesystem::create_directories(host_path(relative)); }
  void write_file(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path p = host_path(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string read_file(const std::string& relative) const {
    std::ifstream in(host_path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  bool exists(const std::string& relative) const { return std::filesystem::exists(host_path(relative)); }

  // -- keys --------------------------------------------------------------------
  void push_key(const std::string& code, std::uint8_t key_state = 0) { front.push_key(code, key_state); }
  void push_keys(const std::vector<std::string>& codes) {
    for (const std::string& c : codes) front.push_key(c);
  }
  // A key that arrives seconds after the clock's present time (the main key
  // loop discards keys typed ahead, so its keys come one after the other).
  void push_key_in(double seconds, const std::string& code, std::uint8_t key_state = 0) {
    front.push_key_at(clock.now().seconds_since_midnight() + seconds, code, key_state);
  }
  // Each character of a Shift-JIS text as one key.
  void push_text(const std::string& sjis_text) {
    for (std::size_t i = 0; i < sjis_text.size();) {
      const std::size_t n = sjis::char_length(sjis_text, i);
      front.push_key(sjis_text.substr(i, n));
      i += n;
    }
  }
  void push_line(const std::string& sjis_line) { front.push_line(sjis_line); }

  // -- the screen --------------------------------------------------------------
  std::string row_text(int row) const { return host->screen.row_text(row); }     // Shift-JIS bytes
  std::string row_utf8(int row) const { return sjis::to_utf8(row_text(row)); }
  int text_colour_at(int row, int col) const { return host->screen.cell(row, col).colour; }
  // A pixel of the page on display.
  int pixel(int x, int y) const { return host->screen.pixel(host->screen.shown_page(), x, y); }

 private:
  std::string original_cwd_;
};

class MenuTest : public ::testing::Test {
 protected:
  MenuWorld world;
  MenuState& state() { return *world.state; }
};

}  // namespace zolt::test
