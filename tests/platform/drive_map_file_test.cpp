// The drive map file: its lines, its messages with their line numbers, where
// it is looked for, and how it stands beside ZOLT_DRIVES and the working
// directory.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/drives.h"
#include "temp_drives.h"

namespace zolt {
namespace {

const char* const FILE_NAME = "/home/me/.config/zolt/drives";

TEST(DriveMapFile, GoodFiles) {
  struct Case {
    std::string text;
    std::string map;   // as ZOLT_DRIVES would give it
  };
  const Case cases[] = {
      {"C=/srv/c\n", "C=/srv/c"},
      {"# my drives\n\nC=/srv/c\nD=/srv/d,scsi\n  # the floppy\nA=/media/floppy,fd\n",
       "C=/srv/c;D=/srv/d,scsi;A=/media/floppy,fd"},
      // Blanks at the ends, CR LF line ends, no line end after the last.
      {"  C=/srv/c  \r\n\tB=/b,fd640\r\n", "C=/srv/c;B=/b,fd640"},
      {"C=/srv/c", "C=/srv/c"},
      // The home folder.
      {"C=~/pc98/c\nD=~\nE=~,other\n", "C=/home/me/pc98/c;D=/home/me;E=/home/me,other"},
      // A blank inside a folder stays; the last comma names the kind.
      {"C=/srv/my disk\nD=/a,b,hd\n", "C=/srv/my disk;D=/a,b,hd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    const std::optional<DriveMap> map = DriveMap::parse_file(c.text, FILE_NAME, "/home/me", error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(map->to_string(), c.map);
    // The same map as the variable, device codes and all: what the launcher
    // hands on is what the file says.
    const std::optional<DriveMap> same = DriveMap::parse(c.map, "/", error);
    ASSERT_TRUE(same) << error;
    ASSERT_EQ(map->entries().size(), same->entries().size());
    for (std::size_t i = 0; i < map->entries().size(); ++i) {
      EXPECT_EQ(map->entries()[i].number, same->entries()[i].number);
      EXPECT_EQ(map->entries()[i].host_folder, same->entries()[i].host_folder);
      EXPECT_EQ(map->entries()[i].kind, same->entries()[i].kind);
      EXPECT_EQ(map->entries()[i].device_code, same->entries()[i].device_code);
    }
  }
}

TEST(DriveMapFile, ABadLineIsNamedByItsNumber) {
  struct Case {
    std::string text;
    std::string home;
    std::string message;
  };
  const std::string f = FILE_NAME;
  const Case cases[] = {
      {"C=/c\n\nD\n", "/h", f + ":3: bad entry \"D\" (expected X=FOLDER[,KIND])"},
      {"# drives\nc=/c\n", "/h", f + ":2: bad entry \"c=/c\" (expected X=FOLDER[,KIND])"},
      {"C=/c,zip\n", "/h", f + ":1: unknown kind \"zip\" in \"C=/c,zip\" (expected hd, scsi, fd, fd640 or other)"},
      {"C=/c\r\nA=/a,fd\r\nC=/d\r\n", "/h", f + ":3: drive C is given twice (first on line 1)"},
      {"C=pc98/c\n", "/h",
       f + ":1: the folder of \"C=pc98/c\" is relative (give an absolute folder, or one that begins with ~/)"},
      {"C=~user/c\n", "/h",
       f + ":1: the folder of \"C=~user/c\" is relative (give an absolute folder, or one that begins with ~/)"},
      {"\nC=~/c\n", "", f + ":2: \"~\" in \"C=~/c\" needs HOME, an absolute folder"},
      {"C=/c;D=/d\n", "/h",
       f + ":1: \";\" in \"C=/c;D=/d\" (one drive a line, and no folder of the map may hold \";\")"},
      {"C=,fd\n", "/h", f + ":1: bad entry \"C=,fd\" (expected X=FOLDER[,KIND])"},
      {"C=/c\nD=/d" + std::string(1, '\0') + "x\n", "/h", f + ":2: a NUL byte in the line (a drive map file is text)"},
      {"", "/h", f + ": no drive is given (expected lines X=FOLDER[,KIND], such as C=/srv/pc98/c)"},
      {"# nothing yet\n\n", "/h", f + ": no drive is given (expected lines X=FOLDER[,KIND], such as C=/srv/pc98/c)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(DriveMap::parse_file(c.text, FILE_NAME, c.home, error));
    EXPECT_EQ(error, c.message);
  }
}

// Random maps written as files, with comments, blank lines and blanks
// around the entries, read back as the same map, and that map handed on in
// ZOLT_DRIVES reads back the same again.
TEST(DriveMapFile, RandomMapsReadBackTheSame) {
  std::mt19937 random(20251221);
  const char* kinds[] = {"", ",hd", ",scsi", ",fd", ",fd640", ",other"};
  const char* parts[] = {"srv", "pc98", "ディスク", "my disk", "a,b", "x.y", "-"};
  for (int round = 0; round < 500; ++round) {
    std::string text, expected;
    std::vector<int> letters(26);
    for (int i = 0; i < 26; ++i) letters[i] = i;
    std::shuffle(letters.begin(), letters.end(), random);
    const int count = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < count; ++i) {
      if (random() % 3 == 0) text += "# comment " + std::to_string(i) + "\n";
      if (random() % 4 == 0) text += (random() % 2 ? "\n" : " \t\r\n");
      std::string folder;
      for (int depth = 1 + static_cast<int>(random() % 3); depth > 0; --depth) {
        folder += "/";
        folder += parts[random() % std::size(parts)];
      }
      std::string kind = kinds[random() % std::size(kinds)];
      // A folder with a comma is written with its kind, as the map needs.
      if (kind.empty() && folder.find(',') != std::string::npos) kind = ",hd";
      const std::string entry = std::string(1, static_cast<char>('A' + letters[i])) + "=" + folder + kind;
      text += (random() % 2 ? "  " : "") + entry + (random() % 2 ? "\r\n" : "\n");
      if (!expected.empty()) expected += ';';
      expected += entry;
    }
    SCOPED_TRACE(text);
    std::string error;
    const std::optional<DriveMap> from_file = DriveMap::parse_file(text, FILE_NAME, "/home/me", error);
    ASSERT_TRUE(from_file) << error;
    const std::optional<DriveMap> from_value = DriveMap::parse(expected, "/", error);
    ASSERT_TRUE(from_value) << error;
    EXPECT_EQ(from_file->to_string(), from_value->to_string());
    const std::optional<DriveMap> handed_on = DriveMap::parse(from_file->to_string(), "/elsewhere", error);
    ASSERT_TRUE(handed_on) << error;
    EXPECT_EQ(handed_on->to_string(), from_file->to_string());
    for (std::size_t i = 0; i < from_file->entries().size(); ++i) {
      EXPECT_EQ(handed_on->entries()[i].device_code, from_file->entries()[i].device_code);
    }
  }
}

// The process's own map: ZOLT_DRIVES, else the file, else the working
// directory; where the file is looked for.
class DriveMapOfTheProcess : public ::testing::Test {
 protected:
  void write_map(const std::string& relative, const std::string& text) { drives.write(relative, text); }
  std::optional<DriveMap> map(DriveMapOrigin& origin) {
    error.clear();
    return DriveMap::from_environment("/work/here", error, &origin);
  }

  test::SavedProcessState saved{{"XDG_CONFIG_HOME", "HOME"}};
  test::TempDrives drives;
  std::string error;
};

TEST_F(DriveMapOfTheProcess, TheVariableThenTheFileThenTheWorkingDirectory) {
  setenv("XDG_CONFIG_HOME", drives.host("config").c_str(), 1);
  setenv("HOME", drives.host("home").c_str(), 1);
  unsetenv("ZOLT_DRIVES");
  EXPECT_EQ(drive_map_file_path(), drives.host("config") + "/zolt/drives");

  DriveMapOrigin origin = DriveMapOrigin::variable;
  std::optional<DriveMap> got = map(origin);
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(origin, DriveMapOrigin::working_directory);
  EXPECT_EQ(got->to_string(), "C=/work/here");

  write_map("config/zolt/drives", "# mine\nD=/srv/d\nA=~/floppy,fd\n");
  got = map(origin);
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(origin, DriveMapOrigin::file);
  EXPECT_EQ(got->to_string(), "D=/srv/d;A=" + drives.host("home") + "/floppy,fd");

  // An empty variable counts as unset; a set one wins over the file.
  setenv("ZOLT_DRIVES", "", 1);
  got = map(origin);
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(origin, DriveMapOrigin::file);
  setenv("ZOLT_DRIVES", "E=/e", 1);
  got = map(origin);
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(origin, DriveMapOrigin::variable);
  EXPECT_EQ(got->to_string(), "E=/e");
}

TEST_F(DriveMapOfTheProcess, WithoutXdgConfigHomeTheFileIsInTheHomeFolder) {
  unsetenv("ZOLT_DRIVES");
  setenv("HOME", drives.host("home").c_str(), 1);
  for (const char* config : {"", "relative/config"}) {   // unset, or not absolute: ignored
    SCOPED_TRACE(config);
    if (*config) {
      setenv("XDG_CONFIG_HOME", config, 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    EXPECT_EQ(drive_map_file_path(), drives.host("home") + "/.config/zolt/drives");
  }
  write_map("home/.config/zolt/drives", "C=/srv/c\n");
  DriveMapOrigin origin = DriveMapOrigin::variable;
  std::optional<DriveMap> got = map(origin);
  ASSERT_TRUE(got) << error;
  EXPECT_EQ(got->to_string(), "C=/srv/c");
  setenv("HOME", "relative", 1);
  EXPECT_EQ(drive_map_file_path(), "");
}

TEST_F(DriveMapOfTheProcess, AFileThatCannotBeReadIsAnErrorNotAnotherMap) {
  unsetenv("ZOLT_DRIVES");
  setenv("XDG_CONFIG_HOME", drives.host("config").c_str(), 1);
  std::filesystem::create_directories(drives.host("config/zolt/drives"));
  DriveMapOrigin origin = DriveMapOrigin::variable;
  EXPECT_FALSE(map(origin));
  EXPECT_EQ(error, "cannot read the drive map " + drives.host("config/zolt/drives") + ": Is a directory");
  // Something that is not a folder on the way is no file.
  std::filesystem::remove_all(drives.host("config"));
  drives.write("config", "a file");
  EXPECT_TRUE(map(origin)) << error;
  EXPECT_EQ(origin, DriveMapOrigin::working_directory);
}

TEST_F(DriveMapOfTheProcess, ProgramsStopWithTheFileAndLineOfABadEntry) {
  unsetenv("ZOLT_DRIVES");
  setenv("XDG_CONFIG_HOME", drives.host("config").c_str(), 1);
  const std::string file = drives.host("config/zolt/drives");
  write_map("config/zolt/drives", "# drives\nC=" + drives.host("") + "\nD=/srv/x\x1b[2J,zip\n");
  EXPECT_EXIT(DriveMap::from_environment_or_exit(), testing::ExitedWithCode(1),
              "^" + file + ":3: unknown kind \"zip\" in \"D=/srv/x\\^\\[\\[2J,zip\" \\(expected hd, scsi, fd, "
              "fd640 or other\\)\n$");
  // A fixed disk whose folder is missing names its line too.
  write_map("config/zolt/drives", "C=" + drives.host("") + "\n\nD=" + drives.host("missing") + ",scsi\n");
  EXPECT_EXIT(DriveMap::from_environment_or_exit(), testing::ExitedWithCode(1),
              "^" + file + ":3: bad entry \"D=" + drives.host("missing") +
                  "\" \\(the folder of a fixed disk must exist and be a folder\\)\n$");
}

TEST_F(DriveMapOfTheProcess, WithoutAnyMapOneLineSaysHowToMakeOne) {
  unsetenv("ZOLT_DRIVES");
  setenv("XDG_CONFIG_HOME", drives.host("config").c_str(), 1);
  ASSERT_EQ(chdir(drives.host("").c_str()), 0);
  const std::string here = std::filesystem::current_path().string();
  const std::string file = drives.host("config") + "/zolt/drives";
  EXPECT_EXIT(
      {
        const DriveMap map = DriveMap::from_environment_or_exit();
        std::exit(map.to_string() == "C=" + here ? 0 : 9);
      },
      testing::ExitedWithCode(0),
      "^No drive map, so drive C is the working directory " + here +
          "; to keep a map, write one drive a line such as \"C=" + here +
          "\" or \"A=/media/floppy,fd\" into " + file + " \\(see zolt-drives\\(5\\)\\), or set ZOLT_DRIVES.\n$");
  // With a map nothing is said.
  write_map("config/zolt/drives", "C=" + here + "\n");
  EXPECT_EXIT(
      {
        DriveMap::from_environment_or_exit();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace zolt
