// The drive map: ZOLT_DRIVES values, device codes, the floppy sense and the
// map of a process without ZOLT_DRIVES.
#include "platform/drives.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "temp_drives.h"

namespace zolt {
namespace {

TEST(DriveMap, GoodValues) {
  struct Drive {
    char letter;
    std::string folder;
    DriveKind kind;
    int code;
  };
  struct Case {
    std::string value;
    std::vector<Drive> drives;
  };
  const Case cases[] = {
      {"C=/srv/c", {{'C', "/srv/c", DriveKind::hd, 0x80}}},
      {"C=/srv/c;D=/srv/d,scsi;A=/media/floppy,fd",
       {{'C', "/srv/c", DriveKind::hd, 0x80}, {'D', "/srv/d", DriveKind::scsi, 0xA0},
        {'A', "/media/floppy", DriveKind::fd, 0x90}}},
      // Codes run per kind in letter order, whatever the order given.
      {"E=/e;C=/c;D=/d", {{'E', "/e", DriveKind::hd, 0x82}, {'C', "/c", DriveKind::hd, 0x80},
                          {'D', "/d", DriveKind::hd, 0x81}}},
      {"B=/b,fd640;A=/a,fd640;R=/r,other",
       {{'B', "/b", DriveKind::fd640, 0x71}, {'A', "/a", DriveKind::fd640, 0x70},
        {'R', "/r", DriveKind::other, 0xE8}}},
      // Relative folders are taken from the base; slashes and dots are tidied.
      {"C=c/../d//e/;D=/x/./y", {{'C', "/base/d/e", DriveKind::hd, 0x80}, {'D', "/x/y", DriveKind::hd, 0x81}}},
      // The last comma names the kind, so a folder can hold one.
      {"C=/a,b,hd", {{'C', "/a,b", DriveKind::hd, 0x80}}},
      // An empty entry stands for nothing.
      {"C=/c;;D=/d;", {{'C', "/c", DriveKind::hd, 0x80}, {'D', "/d", DriveKind::hd, 0x81}}},
      // A fifth fixed disk shares the last code of the probe table.
      {"C=/c;D=/d;E=/e;F=/f;G=/g", {{'C', "/c", DriveKind::hd, 0x80}, {'D', "/d", DriveKind::hd, 0x81},
                                     {'E', "/e", DriveKind::hd, 0x82}, {'F', "/f", DriveKind::hd, 0x83},
                                     {'G', "/g", DriveKind::hd, 0x83}}},
  };
  for (const Case& c : cases) {
    std::string error;
    std::optional<DriveMap> map = DriveMap::parse(c.value, "/base", error);
    ASSERT_TRUE(map) << c.value << ": " << error;
    ASSERT_EQ(map->entries().size(), c.drives.size()) << c.value;
    for (std::size_t i = 0; i < c.drives.size(); ++i) {
      const DriveEntry& entry = map->entries()[i];
      EXPECT_EQ(entry.number, c.drives[i].letter - 'A') << c.value;
      EXPECT_EQ(entry.host_folder, c.drives[i].folder) << c.value;
      EXPECT_EQ(entry.kind, c.drives[i].kind) << c.value;
      EXPECT_EQ(entry.device_code, c.drives[i].code) << c.value;
      EXPECT_EQ(map->device_code(entry.number), c.drives[i].code) << c.value;
    }
    // The canonical form reads back as the same map.
    std::optional<DriveMap> again = DriveMap::parse(map->to_string(), "/elsewhere", error);
    ASSERT_TRUE(again) << map->to_string() << ": " << error;
    EXPECT_EQ(again->to_string(), map->to_string());
    for (std::size_t i = 0; i < c.drives.size(); ++i) {
      EXPECT_EQ(again->entries()[i].host_folder, map->entries()[i].host_folder);
      EXPECT_EQ(again->entries()[i].kind, map->entries()[i].kind);
    }
  }
}

TEST(DriveMap, MalformedValuesNameTheBadEntry) {
  struct Case {
    std::string value;
    std::string message;
  };
  const Case cases[] = {
      {"Q", "ZOLT_DRIVES: bad entry \"Q\" (expected X=FOLDER[,KIND])"},
      {"C=/c;D", "ZOLT_DRIVES: bad entry \"D\" (expected X=FOLDER[,KIND])"},
      {"C=", "ZOLT_DRIVES: bad entry \"C=\" (expected X=FOLDER[,KIND])"},
      {"C=,fd", "ZOLT_DRIVES: bad entry \"C=,fd\" (expected X=FOLDER[,KIND])"},
      {"c=/c", "ZOLT_DRIVES: bad entry \"c=/c\" (expected X=FOLDER[,KIND])"},
      {"1=/c", "ZOLT_DRIVES: bad entry \"1=/c\" (expected X=FOLDER[,KIND])"},
      {"CD=/c", "ZOLT_DRIVES: bad entry \"CD=/c\" (expected X=FOLDER[,KIND])"},
      {"C:/c", "ZOLT_DRIVES: bad entry \"C:/c\" (expected X=FOLDER[,KIND])"},
      {"C=/c;C=/d", "ZOLT_DRIVES: drive C is given twice in \"C=/d\""},
      {"C=/c,zip", "ZOLT_DRIVES: unknown kind \"zip\" in \"C=/c,zip\" (expected hd, scsi, fd, fd640 or other)"},
      {"C=/c,", "ZOLT_DRIVES: unknown kind \"\" in \"C=/c,\" (expected hd, scsi, fd, fd640 or other)"},
      {"C=/c,FD", "ZOLT_DRIVES: unknown kind \"FD\" in \"C=/c,FD\" (expected hd, scsi, fd, fd640 or other)"},
      {"", "ZOLT_DRIVES: no drive is given (expected X=FOLDER[,KIND] entries separated by \";\")"},
      {";", "ZOLT_DRIVES: no drive is given (expected X=FOLDER[,KIND] entries separated by \";\")"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DriveMap::parse(c.value, "/base", error)) << c.value;
    EXPECT_EQ(error, c.message) << c.value;
    EXPECT_EQ(error.find('\n'), std::string::npos);
  }
  std::string error;
  EXPECT_FALSE(DriveMap::parse("C=rel", "", error));
  EXPECT_NE(error.find("\"C=rel\""), std::string::npos) << error;
}

TEST(DriveMap, UnmappedLettersHaveCodeZero) {
  std::string error;
  std::optional<DriveMap> map = DriveMap::parse("C=/c", "/", error);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->find(0), nullptr);
  EXPECT_EQ(map->device_code(0), 0);
  EXPECT_EQ(map->device_code(-1), 0);
  EXPECT_EQ(map->device_code(26), 0);
  EXPECT_EQ(map->sense(0), 0);
}

TEST(DriveMap, FloppySenseFollowsItsFolder) {
  test::TempDrives drives;
  drives.map('A', "fd", false);
  drives.map('B', "fd640");
  drives.map('C');
  drives.write("F", "not a folder");
  const DriveMap map = drives.drive_map();
  EXPECT_EQ(map.sense(0), SENSE_NOT_READY);
  EXPECT_EQ(map.sense(1), 0);
  EXPECT_EQ(map.sense(2), 0);  // fixed disks are never sensed

  std::string error;
  std::optional<DriveMap> file_floppy = DriveMap::parse("A=" + drives.host("F") + ",fd", "/", error);
  ASSERT_TRUE(file_floppy);
  EXPECT_EQ(file_floppy->sense(0), SENSE_NOT_READY);

  std::filesystem::create_directories(drives.folder('A'));
  EXPECT_EQ(map.sense(0), 0);  // the medium is in
  // No write bit: protected for everyone, root included.
  chmod(drives.folder('A').c_str(), 0555);
  EXPECT_EQ(map.sense(0), SENSE_WRITE_PROTECTED);
  chmod(drives.folder('A').c_str(), 0755);
  EXPECT_EQ(map.sense(0), 0);
}

TEST(DriveMap, WithoutZoltDrivesDriveCIsTheWorkingDirectory) {
  test::SavedProcessState saved({"ZOLT_DRIVES", "XDG_CONFIG_HOME"});
  std::string error;
  unsetenv("ZOLT_DRIVES");
  // No drive map file either (drive_map_file_test.cpp has the file).
  setenv("XDG_CONFIG_HOME", "/nonexistent/zolt-test-config", 1);
  std::optional<DriveMap> map = DriveMap::from_environment("/work/here", error);
  ASSERT_TRUE(map);
  ASSERT_EQ(map->entries().size(), 1u);
  EXPECT_EQ(map->entries()[0].number, 2);
  EXPECT_EQ(map->entries()[0].host_folder, "/work/here");
  EXPECT_EQ(map->device_code(2), 0x80);

  setenv("ZOLT_DRIVES", "", 1);  // empty counts as unset
  ASSERT_TRUE(DriveMap::from_environment("/work/here", error));

  setenv("ZOLT_DRIVES", "D=sub,scsi", 1);
  map = DriveMap::from_environment("/work/here", error);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->entries()[0].host_folder, "/work/here/sub");

  setenv("ZOLT_DRIVES", "D", 1);
  EXPECT_FALSE(DriveMap::from_environment("/work/here", error));
  EXPECT_EQ(error, "ZOLT_DRIVES: bad entry \"D\" (expected X=FOLDER[,KIND])");
}

TEST(DriveMap, MalformedEnvironmentEndsTheProgramWithOneLine) {
  test::SavedProcessState saved({"ZOLT_DRIVES"});
  setenv("ZOLT_DRIVES", "C=/c;Q", 1);
  EXPECT_EXIT(DriveMap::from_environment_or_exit(), testing::ExitedWithCode(1),
              "^ZOLT_DRIVES: bad entry \"Q\" \\(expected X=FOLDER\\[,KIND\\]\\)\n$");
  // Control bytes in the entry are shown, so the message stays one line.
  setenv("ZOLT_DRIVES", "Q\x1b[2J\x07\n", 1);
  EXPECT_EXIT(DriveMap::from_environment_or_exit(), testing::ExitedWithCode(1),
              "^ZOLT_DRIVES: bad entry \"Q\\^\\[\\[2J\\^G\\^J\" \\(expected X=FOLDER\\[,KIND\\]\\)\n$");
}

TEST(DriveMap, AFixedDiskWithoutItsFolderEndsTheProgramWithOneLine) {
  test::SavedProcessState saved({"ZOLT_DRIVES"});
  test::TempDrives drives;
  drives.write("F", "not a folder");
  const std::string file = drives.host("F");
  const std::string missing = drives.host("missing");
  // A floppy without its folder is a drive without a medium.
  setenv("ZOLT_DRIVES", ("A=" + missing + ",fd;C=" + drives.host("") + ";E=" + missing + ",other").c_str(), 1);
  EXPECT_EQ(DriveMap::from_environment_or_exit().entries().size(), 3u);
  for (const std::string& entry : {"D=" + missing + ",scsi", "C=" + file}) {
    SCOPED_TRACE(entry);
    setenv("ZOLT_DRIVES", entry.c_str(), 1);
    EXPECT_EXIT(DriveMap::from_environment_or_exit(), testing::ExitedWithCode(1),
                "^ZOLT_DRIVES: bad entry \"" + entry.substr(0, entry.find(',')) + "\" \\(the folder of a fixed disk must exist and be a folder\\)\n$");
  }
}

}  // namespace
}  // namespace zolt
