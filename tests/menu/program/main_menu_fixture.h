// The menu world of the main screen, main key loop and exit confirmation
// tests: drive C (settings directory C:\MENU, hand-over drive C), a floppy
// drive A without a medium, the clock at 10:00 on 2024-05-01, and helpers
// for keys typed one after another, the sounds heard and the commands run.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/menu_fixture.h"
#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/ui/colours.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"

namespace zolt::testing_main_menu {

inline DateTime at(int hour, int minute, int second = 0) {
  DateTime t;
  t.year = 2024;
  t.month = 5;
  t.day = 1;
  t.hour = hour;
  t.minute = minute;
  t.second = second;
  return t;
}

inline double seconds(int hour, int minute, int second = 0) { return hour * 3600.0 + minute * 60.0 + second; }

class MainMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = std::filesystem::current_path().string();
    world_ = std::make_unique<test::MenuWorld>(test::MenuWorldOptions{.floppy = true, .floppy_inserted = false});
    world_->make_dir("MENU");
    world_->set_command_line("C C:\\MENU");
    clock().set(at(10, 0));
    // A loop that waits for a key the script never gives fails soon.
    front().set_idle_limit_ms(10 * 60 * 1000);
    MenuState& s = state();
    s.title_line = "ＺＯＬＴ <<Version 3.06>>";
    s.settings.timedLaunch = "00:0011";
    s.settings.selectionColour = 8;
    s.settings.saverMinutes = 0;
    set_colour_scheme(s, 0);
  }

  // Everything is made afresh by SetUp, so a test may run several cases by
  // calling TearDown and SetUp between them.
  void TearDown() override {
    world_.reset();
    std::error_code ignored;
    std::filesystem::current_path(old_cwd_, ignored);
  }

  MenuState& state() { return *world_->state; }
  Screen& screen() { return world_->host->screen; }

  // Files on drive C by host path below its folder ("MENU/ZOLT_SYS.CFG").
  bool exists_on_c(const std::string& relative) const { return world_->exists(relative); }
  void write_on_c(const std::string& relative, const std::string& bytes) { world_->write_file(relative, bytes); }

  // Entry n with its fields; directory as a DOS path.
  AppRecord& set_entry(int n, int launch_kind, const std::string& name, char shortcut = ' ',
                       const std::string& directory = "", const std::string& extension = "") {
    AppRecord& r = state().table[static_cast<std::size_t>(n)];
    r = AppRecord();
    r.launch_kind = static_cast<std::int16_t>(launch_kind);
    set_field(r.name, sizeof r.name, name);
    set_field(r.category, sizeof r.category, "CAT" + std::to_string(n));
    set_field(r.directory, sizeof r.directory, directory);
    set_field(r.extension, sizeof r.extension, extension);
    r.shortcut = shortcut;
    return r;
  }

  // A batch entry whose AUTOEXEC file exists on drive C.
  void set_batch_entry(int n, const std::string& name, char shortcut = ' ') {
    const std::string folder = "APP" + std::to_string(n);
    set_entry(n, 2, name, shortcut, "C:\\" + folder, "BAT");
    write_on_c(folder + "/AUTOEXEC.BAT", "ECHO " + name + "\r\n");
  }

  // A key typed a moment (100 ms) after the one before, so that the loop's
  // discarding of typed-ahead keys does not swallow it.
  void key(const std::string& code, std::uint8_t key_state = 0) {
    front().push_wait_ms(100);
    front().push_key(code, key_state);
  }
  // A key typed ms after the one before.
  void key_after(std::int64_t ms, const std::string& code, std::uint8_t key_state = 0) {
    front().push_wait_ms(ms);
    front().push_key(code, key_state);
  }

  // The sounds heard, as letters: B = error_beep, C = key_click, ? = other.
  std::string sounds() const {
    std::string out;
    const auto& t = front().tones;
    for (std::size_t i = 0; i < t.size(); ++i) {
      if (t[i].frequency_hz == 900 && t[i].units == 1) {
        out += 'C';
      } else if (i + 2 < t.size() && t[i].frequency_hz == 1000 && t[i].units == 1 && t[i + 1].frequency_hz == 0 &&
                 t[i + 1].units == 1 && t[i + 2].frequency_hz == 1000 && t[i + 2].units == 1) {
        out += 'B';
        i += 2;
      } else {
        out += '?';
      }
    }
    return out;
  }

  std::vector<std::string> command_lines() const {
    std::vector<std::string> out;
    for (const auto& call : processes().calls) out.push_back(call.line);
    return out;
  }

  // The text of a row from column col, length bytes.
  std::string text_at(int row, int col, int length) const {
    return world_->host->screen.row_text(row).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(length));
  }
  int colour_at(int row, int col) const { return world_->host->screen.cell(row, col).colour; }
  // The graphic colour at the centre of a text cell on a page.
  int cell_pixel(int page, int row, int col) const {
    return world_->host->screen.pixel(page, 8 * (col - 1) + 4, 16 * (row - 1) + 8);
  }

  ManualClock& clock() { return world_->clock; }
  HeadlessFrontEnd& front() { return world_->front; }
  RecordingProcesses& processes() { return world_->processes; }
  const HeadlessFrontEnd& front() const { return world_->front; }
  const RecordingProcesses& processes() const { return world_->processes; }
  test::MenuWorld& world() { return *world_; }

 private:
  std::string old_cwd_;
  std::unique_ptr<test::MenuWorld> world_;
};

}  // namespace zolt::testing_main_menu
