// The main menu through the real programs: the demo starts, the cursor bar
// and the page move, the timed launch is switched on and off, ESC and RETURN
// quit, and both data files are written again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "e2e/tmux_harness.h"

namespace zolt::e2e {
namespace {

namespace fs = std::filesystem;

const std::string TITLE = utf8(u8"ＺＯＬＴ <<Version 3.06>>");
const std::string QUESTION = utf8(u8"ＺＯＬＴを終了してもいいですか？");

// The colours in effect at one character of a row of `capture-pane -e`
// output: the SGR parameters that set the foreground and the background.
struct CellColours {
  std::string fg, bg;
  bool operator==(const CellColours&) const = default;
};

// Walks an escaped row and returns the colours of the index-th character
// (0-based) that match: full-width digits U+FF10-FF19 or ASCII digits.
std::optional<CellColours> colours_of_digit(const std::string& row, bool full_width, int index) {
  CellColours now;
  int seen = 0;
  for (std::size_t i = 0; i < row.size();) {
    const unsigned char c = static_cast<unsigned char>(row[i]);
    if (c == 0x1b && i + 1 < row.size() && row[i + 1] == '[') {
      const std::size_t end = row.find('m', i);
      if (end == std::string::npos) break;
      std::vector<std::string> params;
      std::string p;
      for (std::size_t j = i + 2; j < end; ++j) {
        if (row[j] == ';') {
          params.push_back(p);
          p.clear();
        } else {
          p += row[j];
        }
      }
      params.push_back(p);
      for (std::size_t k = 0; k < params.size(); ++k) {
        const int v = params[k].empty() ? 0 : std::atoi(params[k].c_str());
        auto extended = [&](std::string& target) {
          std::string value = params[k];
          const std::size_t take = k + 1 < params.size() && params[k + 1] == "2" ? 4 : 2;
          for (std::size_t t = 1; t <= take && k + 1 < params.size(); ++t) value += ";" + params[++k];
          target = value;
        };
        if (v == 0) {
          now = {};
        } else if (v == 38) {
          extended(now.fg);
        } else if (v == 48) {
          extended(now.bg);
        } else if (v == 39) {
          now.fg.clear();
        } else if (v == 49) {
          now.bg.clear();
        } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
          now.fg = params[k];
        } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
          now.bg = params[k];
        }
      }
      i = end + 1;
      continue;
    }
    std::size_t length = 1;
    if (c >= 0xF0) length = 4;
    else if (c >= 0xE0) length = 3;
    else if (c >= 0xC0) length = 2;
    bool match = false;
    if (full_width && length == 3 && i + 2 < row.size()) {
      // U+FF10-FF19: EF BC 90-99
      match = c == 0xEF && static_cast<unsigned char>(row[i + 1]) == 0xBC &&
              static_cast<unsigned char>(row[i + 2]) >= 0x90 && static_cast<unsigned char>(row[i + 2]) <= 0x99;
    } else if (!full_width && length == 1) {
      match = c >= '0' && c <= '9';
    }
    if (match && seen++ == index) return now;
    i += length;
  }
  return std::nullopt;
}

// True once the process has ended (gone, or a zombie not yet collected).
bool process_ended(int pid, int timeout_ms = 15000) {
  for (int waited = 0; waited <= timeout_ms; waited += 50) {
    const std::optional<std::string> stat = read_file("/proc/" + std::to_string(pid) + "/stat");
    if (!stat) return true;
    const std::size_t close = stat->rfind(')');
    if (close != std::string::npos && close + 2 < stat->size() && (*stat)[close + 2] == 'Z') return true;
    usleep(50 * 1000);
  }
  return false;
}

std::vector<std::string> split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + separator.size();
  }
  return parts;
}

class MainMenuThroughTheLauncher : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tmux_available()) GTEST_SKIP() << "tmux is not installed";
    drives_ = make_demo_drives(dir_.path());
    ASSERT_FALSE(drives_.empty()) << "make_demo failed";
    settings_path_ = dir_.path() + "/c/ZOLT/ZOLT_SYS.CFG";
    table_path_ = dir_.path() + "/c/ZOLT/ZOLT_APL.CFG";
    ASSERT_TRUE(file_exists(settings_path_));
    ASSERT_TRUE(file_exists(table_path_));
  }

  // Points the timed launch at the first entry that can be launched, at a
  // time twelve hours away, so that "_" can switch it on without firing.
  void aim_timed_launch() {
    const std::string table = read_file(table_path_).value_or("");
    int target = 0;
    for (std::size_t n = 1; n * 96 <= table.size() && target == 0; ++n) {
      const int kind = static_cast<unsigned char>(table[(n - 1) * 96]) & 3;
      if (kind == 1 || kind == 2) target = static_cast<int>(n);
    }
    ASSERT_NE(target, 0) << "the demo has no launchable entry";
    std::vector<std::string> lines = split(read_file(settings_path_).value_or(""), "\r\n");
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    ASSERT_EQ(lines.size(), 37u);
    const std::time_t later = std::time(nullptr) + 12 * 3600;
    std::tm local{};
    localtime_r(&later, &local);
    char timed[8];
    std::snprintf(timed, sizeof timed, "%02d:%02d%c%c", local.tm_hour, local.tm_min,
                  "1234567890"[(target - 1) / 10], "1234567890"[(target - 1) % 10]);
    lines[16] = timed;
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    ASSERT_TRUE(write_file(settings_path_, text));
  }

  // Both data files get an old time stamp, so that a rewrite shows.
  void age_data_files() {
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
    fs::last_write_time(settings_path_, old);
    fs::last_write_time(table_path_, old);
    aged_ = old;
  }
  bool rewritten(const std::string& path) const { return fs::last_write_time(path) > aged_ + std::chrono::hours(1); }

  std::string escaped_row(int row) {
    const std::vector<std::string> rows = split(tmux_.screen_escaped(), "\n");
    return row - 1 < static_cast<int>(rows.size()) ? rows[static_cast<std::size_t>(row - 1)] : "";
  }
  // The background behind list row r's digit (text row 2r + 4).
  std::string row_background(int r) {
    return colours_of_digit(escaped_row(2 * r + 4), true, 0).value_or(CellColours{"?", "?"}).bg;
  }
  // The colours of page p's digit in the page header.
  CellColours page_digit(int p) {
    return colours_of_digit(escaped_row(4), true, p - 1).value_or(CellColours{"?", "?"});
  }
  // The background of the clock (its first digit).
  std::string clock_background() {
    return colours_of_digit(escaped_row(4), false, 0).value_or(CellColours{"?", "?"}).bg;
  }

  // Sends a key and waits until the screen has settled.
  void press(const std::string& key) {
    tmux_.send_key(key);
    tmux_.wait_stable(300, 5000);
  }

  TempDir dir_;
  std::string drives_;
  std::string settings_path_, table_path_;
  fs::file_time_type aged_;
  TmuxHarness tmux_;
};

TEST_F(MainMenuThroughTheLauncher, CursorPageAndTimedLaunchFollowTheKeysAndQuittingSavesBothFiles) {
  aim_timed_launch();
  age_data_files();
  ASSERT_TRUE(tmux_.start_zolt(drives_)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_for(TITLE)) << tmux_.diagnostics();
  ASSERT_TRUE(tmux_.wait_stable(300, 5000));

  // The cursor bar on row 1; every other row has the plain row background.
  const std::string bar = row_background(1);
  const std::string plain = row_background(2);
  ASSERT_NE(bar, plain) << tmux_.screen_escaped();
  EXPECT_EQ(row_background(10), plain);

  press("Down");
  EXPECT_EQ(row_background(1), plain) << tmux_.diagnostics();
  EXPECT_EQ(row_background(2), bar) << tmux_.diagnostics();
  press("Up");
  press("Up");   // row 1 wraps to row 10
  EXPECT_EQ(row_background(10), bar) << tmux_.diagnostics();
  EXPECT_EQ(row_background(1), plain);
  press("3");
  EXPECT_EQ(row_background(3), bar) << tmux_.diagnostics();
  EXPECT_EQ(row_background(10), plain);

  // The current page's digit stands out; → moves it, the row stays.
  const CellColours current = page_digit(1);
  const CellColours other = page_digit(2);
  ASSERT_NE(current, other) << tmux_.screen_escaped();
  press("Right");
  EXPECT_EQ(page_digit(2), current) << tmux_.diagnostics();
  EXPECT_EQ(page_digit(1), other);
  EXPECT_EQ(row_background(3), bar);
  press("Left");
  press("Left");   // page 1 wraps to page 10
  EXPECT_EQ(page_digit(10), current) << tmux_.diagnostics();
  press("Right");  // and back to page 1
  EXPECT_EQ(page_digit(1), current) << tmux_.diagnostics();

  // "_" switches the timed launch on (the clock box changes) and off again.
  const std::string clock_off = clock_background();
  press("_");
  const std::string clock_on = clock_background();
  EXPECT_NE(clock_on, clock_off) << tmux_.diagnostics();
  press("_");
  EXPECT_EQ(clock_background(), clock_off) << tmux_.diagnostics();
  press("_");

  // ESC asks, ESC stays; ESC asks, RETURN quits.
  tmux_.send_key("Escape");
  ASSERT_TRUE(tmux_.wait_for(QUESTION)) << tmux_.diagnostics();
  tmux_.send_key("Escape");
  ASSERT_TRUE(tmux_.wait_gone(QUESTION)) << tmux_.diagnostics();
  EXPECT_TRUE(tmux_.wait_for(TITLE));
  tmux_.wait_stable(300, 5000);
  EXPECT_EQ(clock_background(), clock_on) << "the timed launch stays on over the dialog";
  tmux_.send_key("Escape");
  ASSERT_TRUE(tmux_.wait_for(QUESTION)) << tmux_.diagnostics();
  const int launcher = tmux_.pane_pid();
  ASSERT_GT(launcher, 0);
  tmux_.send_key("Enter");
  // The launcher ends with the menu. (tmux 3.3a sometimes collects the end
  // of a pane's command late, so the process itself is watched; its status
  // is checked when tmux reports it in time.)
  ASSERT_TRUE(process_ended(launcher)) << tmux_.diagnostics();
  if (const std::optional<int> status = tmux_.wait_exit(3000)) {
    EXPECT_EQ(*status, 0);
  }

  EXPECT_TRUE(rewritten(settings_path_));
  EXPECT_TRUE(rewritten(table_path_));
}

}  // namespace
}  // namespace zolt::e2e
