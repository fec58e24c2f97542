// What comes back from the DOS helper: its result file, the text screen a
// program left, and the folders it left named as our drives name them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tools/dos_runner/dos_runner.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

TEST(DosResults, TheResultFileAsTheHelperWritesIt) {
  struct Case {
    std::string bytes;
    bool parsed;
    int code = -1;
    char failed = 0;
    int step_error = 0;
    int how = 0;
    bool screen = false;
    char drive = 0;
    std::vector<std::pair<char, std::string>> folders = {};
  };
  const std::vector<Case> cases = {
      {"12\r\n7\r\n0\r\n0\r\nD\r\nC:\\\r\nD:\\WORK\r\n", true, 7, 0, 0, 0, false, 'D', {{'C', "\\"}, {'D', "\\WORK"}}},
      {"3\r\n0\r\n3\r\n1\r\nC\r\nC:\\LONGFO~1\\SUB\r\n", true, 0, 0, 0, 3, true, 'C', {{'C', "\\LONGFO~1\\SUB"}}},
      {"4\r\nP 2\r\n0\r\n0\r\nC\r\nC:\\\r\n", true, -1, 'P', 2, 0, false, 'C', {{'C', "\\"}}},
      {"5\r\n255\r\n0\r\n0\r\nC\r\nC:?\r\nD:\\\r\n", true, 255, 0, 0, 0, false, 'C', {{'D', "\\"}}},
      {"", false},
      {"1\r\n7\r\n0\r\n0\r\n", false},                 // cut short before the drive
      {"x\r\n7\r\n0\r\n0\r\nC\r\n", false},
      {"1\r\n256\r\n0\r\n0\r\nC\r\n", false},
      {"1\r\nP\r\n0\r\n0\r\nC\r\n", false},
      {"1\r\n7\r\n0\r\n2\r\nC\r\n", false},
      {"1\r\n7\r\n0\r\n0\r\nc\r\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    auto r = parse_dos_result(c.bytes);
    ASSERT_EQ(r.has_value(), c.parsed);
    if (!r) continue;
    EXPECT_EQ(r->code, c.code);
    EXPECT_EQ(r->failed_step, c.failed);
    EXPECT_EQ(r->step_error, c.step_error);
    EXPECT_EQ(r->how, c.how);
    EXPECT_EQ(r->screen, c.screen);
    EXPECT_EQ(r->drive, c.drive);
    EXPECT_EQ(r->folders, c.folders);
  }
}

std::string screen_file(int columns, int rows, const std::vector<std::pair<int, std::string>>& text) {
  std::string cells(static_cast<std::size_t>(columns * rows * 2), '\0');
  for (std::size_t i = 1; i < cells.size(); i += 2) cells[i] = 0x07;
  for (const auto& [row, line] : text) {
    for (std::size_t k = 0; k < line.size(); ++k) cells[(static_cast<std::size_t>(row * columns) + k) * 2] = line[k];
  }
  return std::string{static_cast<char>(columns), static_cast<char>(rows)} + cells;
}

TEST(DosResults, TheTextScreenBecomesItsLinesWithoutTheEmptyOnesAround) {
  std::string blank_rows;
  for (int i = 0; i < 18; ++i) blank_rows += "\r\n";
  EXPECT_EQ(screen_text(screen_file(80, 25, {{3, "  Title   "}, {5, "日本 語 "}, {24, "last"}})),
            "  Title\r\n\r\n日本 語\r\n" + blank_rows + "last\r\n");
  EXPECT_EQ(screen_text(screen_file(40, 25, {{0, "forty"}})), "forty\r\n");
  EXPECT_EQ(screen_text(screen_file(80, 25, {})), "");
  EXPECT_EQ(screen_text(""), "");
  EXPECT_EQ(screen_text(screen_file(80, 25, {{0, "x"}}).substr(0, 100)), "");   // cut short
}

TEST(DosResults, FoldersDosboxNamesAreNamedBackAsOurDrivesNameThem) {
  TempTree tree;
  tree.mkdir("c/Long Folder One/sub");
  tree.mkdir("c/longfolder two");
  tree.mkdir("c/GAMES");
  tree.mkdir(u8s(u8"c/ゲーム"));
  std::string first, second;
  for (const auto& [host, name] : dosbox_names(tree.path("c"))) {
    if (host == "Long Folder One") first = name;
    if (host == "longfolder two") second = name;
  }
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(host_names_of_dosbox_path(tree.path("c"), "\\" + first + "\\SUB"), "\\Long Folder One\\sub");
  EXPECT_EQ(host_names_of_dosbox_path(tree.path("c"), "\\" + second), "\\longfolder two");
  EXPECT_EQ(host_names_of_dosbox_path(tree.path("c"), "\\games"), "\\GAMES");
  EXPECT_EQ(host_names_of_dosbox_path(tree.path("c"), "\\"), "\\");
  EXPECT_EQ(host_names_of_dosbox_path(tree.path("c"), "\\NOWHERE"), std::nullopt);
}

}  // namespace
}  // namespace zolt::test
