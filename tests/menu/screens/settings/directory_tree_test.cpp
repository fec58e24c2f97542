// collect_directory_tree on generated trees: the walk order, the cap of 1,024
// folders, drives that cannot be searched, and names whose second byte is 5Ch.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "menu/menu_fixture.h"
#include "menu/screens/settings/directory_tree.h"

namespace zolt::test {
namespace {

std::vector<std::string> walk(MenuWorld& world, const std::string& path, int& count) {
  std::vector<std::string> list;
  collect_directory_tree(*world.dos, path, list, count);
  list.resize(static_cast<std::size_t>(count) + 1);
  return list;
}

TEST(DirectoryTree, DepthFirstPreOrderOfFoldersOnly) {
  MenuWorld world;
  for (const char* dir : {"GAMES/XYZ/DATA", "GAMES/ABC", "DOS", "TOOLS"}) world.make_dir(dir);
  world.write_file("GAMES/README.TXT", "x");
  world.write_file("AUTOEXEC.BAT", "x");
  int count = 0;
  EXPECT_EQ(walk(world, "C:", count),
            (std::vector<std::string>{"C:", "C:\\DOS", "C:\\GAMES", "C:\\GAMES\\ABC", "C:\\GAMES\\XYZ",
                                      "C:\\GAMES\\XYZ\\DATA", "C:\\TOOLS"}));
  EXPECT_EQ(count, 6);

  // A path below the root, written in lower case with a trailing "\": entry
  // 0 stays as given, the folders are upper case below it.
  count = 0;
  EXPECT_EQ(walk(world, "c:\\games\\", count),
            (std::vector<std::string>{"c:\\games\\", "C:\\GAMES\\ABC", "C:\\GAMES\\XYZ", "C:\\GAMES\\XYZ\\DATA"}));

  // With a count above 0 the folders are appended after it.
  count = 6;
  std::vector<std::string> list(1025, "kept");
  collect_directory_tree(*world.dos, "C:\\TOOLS", list, count);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(list[0], "kept");
}

// Lower-case host names, the usual case on Linux: the same walk, each
// folder listed with its own host name; two folders whose names differ only
// in case each give their own subfolders.
TEST(DirectoryTree, LowerCaseAndMixedCaseHostNames) {
  MenuWorld world;
  for (const char* dir : {"games/xyz/data", "games/Abc", "dos", "Tools"}) world.make_dir(dir);
  world.write_file("games/readme.txt", "x");
  int count = 0;
  EXPECT_EQ(walk(world, "C:", count),
            (std::vector<std::string>{"C:", "C:\\Tools", "C:\\dos", "C:\\games", "C:\\GAMES\\Abc",
                                      "C:\\GAMES\\xyz", "C:\\GAMES\\XYZ\\data"}));
  world.make_dir("GAMES/UP");
  count = 0;
  EXPECT_EQ(walk(world, "c:\\", count),
            (std::vector<std::string>{"c:\\", "C:\\GAMES", "C:\\GAMES\\UP", "C:\\Tools", "C:\\dos",
                                      "C:\\games", "C:\\GAMES\\Abc", "C:\\GAMES\\xyz",
                                      "C:\\GAMES\\XYZ\\data"}));
}

TEST(DirectoryTree, StopsWhenTheListIsFull) {
  MenuWorld world;
  // 40 folders of 30 subfolders each: 1,240 in all.
  for (int t = 0; t < 40; ++t) {
    for (int s = 0; s < 30; ++s) {
      char name[32];
      std::snprintf(name, sizeof name, "T%02d/S%02d", t, s);
      world.make_dir(name);
    }
  }
  int count = 0;
  const std::vector<std::string> list = walk(world, "C:", count);
  EXPECT_EQ(count, DIRECTORY_LIST_LAST);
  EXPECT_EQ(list[1], "C:\\T00");
  EXPECT_EQ(list[31], "C:\\T00\\S29");
  // 1,024 = 33 x 31 + 1: the 34th folder is the last one, without its
  // subfolders.
  EXPECT_EQ(list[1023], "C:\\T32\\S29");
  EXPECT_EQ(list[1024], "C:\\T33");
}

TEST(DirectoryTree, DrivesThatCannotBeSearchedGiveOnlyTheDrive) {
  MenuWorld world({.floppy = true, .floppy_inserted = false});
  for (const char* drive : {"A:", "B:", "Q:"}) {
    SCOPED_TRACE(drive);
    int count = 0;
    EXPECT_EQ(walk(world, drive, count), std::vector<std::string>{drive});
    EXPECT_EQ(count, 0);
  }
}

TEST(DirectoryTree, SecondBytesOf5ChAreNotSeparators) {
  MenuWorld world;
  // ソ and 表 end in the byte 5Ch.
  world.make_dir(u8s(u8"ソフト/表"));
  world.make_dir(u8s(u8"表/X"));
  int count = 0;
  const std::vector<std::string> list = walk(world, "C:\\ソフト\\", count);
  EXPECT_EQ(list, (std::vector<std::string>{"C:\\ソフト\\", "C:\\ソフト\\表"}));
  count = 0;
  EXPECT_EQ(walk(world, "C:\\表", count), (std::vector<std::string>{"C:\\表", "C:\\表\\X"}));
}

}  // namespace
}  // namespace zolt::test
