// Drive and file probing: the drive status from device codes and sense
// bytes, and the existence tests that never search a drive that is not
// ready.
#include "menu/model/probing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/temp_drives.h"

namespace zolt {
namespace {

TEST(DriveStatus, DeviceCodesAndSenseBytes) {
  struct Case {
    std::uint8_t code;
    std::uint8_t sense;
    int status;
  };
  const Case cases[] = {
      {0x00, 0x00, DRIVE_ABSENT},
      // Usable without a probe, whatever a sense would say.
      {0x68, 0x60, DRIVE_USABLE}, {0x6B, 0x00, DRIVE_USABLE}, {0x80, 0x60, DRIVE_USABLE},
      {0x83, 0x10, DRIVE_USABLE}, {0xA0, 0x00, DRIVE_USABLE}, {0xA6, 0x00, DRIVE_USABLE},
      {0xD0, 0x00, DRIVE_USABLE}, {0xD1, 0x00, DRIVE_USABLE}, {0xE0, 0x00, DRIVE_USABLE},
      // Floppy drives: the sense decides, and 10h is tested last.
      {0x90, 0x00, DRIVE_USABLE}, {0x90, 0x60, DRIVE_NOT_READY}, {0x93, 0x20, DRIVE_NOT_READY},
      {0x70, 0x40, DRIVE_NOT_READY}, {0x73, 0x10, DRIVE_WRITE_PROTECTED}, {0x90, 0x70, DRIVE_WRITE_PROTECTED},
      {0x91, 0x08, DRIVE_USABLE},
      // Anything else is not supported.
      {0x6C, 0x00, DRIVE_ABSENT}, {0x74, 0x00, DRIVE_ABSENT}, {0x84, 0x00, DRIVE_ABSENT},
      {0x94, 0x00, DRIVE_ABSENT}, {0xA7, 0x00, DRIVE_ABSENT}, {0xE8, 0x00, DRIVE_ABSENT},
      {0xFF, 0x00, DRIVE_ABSENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(drive_status_of(c.code, c.sense), c.status) << std::hex << int(c.code) << " / " << int(c.sense);
  }
  EXPECT_TRUE(needs_sense(0x90));
  EXPECT_TRUE(needs_sense(0x73));
  EXPECT_FALSE(needs_sense(0x80));
  EXPECT_FALSE(needs_sense(0x00));
}

class Probing : public testing::Test {
 protected:
  Probing() {
    drives.map('A', "fd", false);  // no medium
    drives.map('B', "fd");
    drives.map('C');
    drives.map('D', "scsi");
    drives.map('E', "", false);    // a fixed disk whose folder is missing
    drives.map('R', "other");
    drives.write("C/DOS/FORMAT.EXE", "x");
    drives.write("C/IO.SYS", "x");
    drives.write("C/HIDDEN.DAT", "x");
    drives.write("C/PLAIN.TXT", "x");
    drives.make_folder("C/EMPTY");
    drives.write("B/X.BAT", "x");
    drives.write("R/X.BAT", "x");
  }
  test::TempDrives drives;
};

TEST_F(Probing, ProbeDriveForEachKind) {
  Dos& dos = drives.dos(drives.folder('C'));
  EXPECT_EQ(probe_drive(dos, 0), DRIVE_NOT_READY);
  EXPECT_EQ(probe_drive(dos, 1), DRIVE_USABLE);
  EXPECT_EQ(probe_drive(dos, 2), DRIVE_USABLE);
  EXPECT_EQ(probe_drive(dos, 3), DRIVE_USABLE);
  EXPECT_EQ(probe_drive(dos, 4), DRIVE_USABLE);
  EXPECT_EQ(probe_drive(dos, 17), DRIVE_ABSENT);  // other
  EXPECT_EQ(probe_drive(dos, 25), DRIVE_ABSENT);  // unmapped
  EXPECT_EQ(device_code_of_drive(dos, 0), 0x90);
  EXPECT_EQ(device_code_of_drive(dos, 3), 0xA0);
  EXPECT_EQ(device_code_of_drive(dos, 25), 0x00);

  // The medium goes in.
  std::filesystem::create_directories(drives.folder('A'));
  EXPECT_EQ(probe_drive(dos, 0), DRIVE_USABLE);

  // The tab: no write bit on the folder, which root sees too.
  chmod(drives.folder('B').c_str(), 0555);
  EXPECT_EQ(probe_drive(dos, 1), DRIVE_WRITE_PROTECTED);
  EXPECT_TRUE(file_exists(dos, "B:\\X.BAT", EXISTS_ANY));  // searched normally
}

TEST_F(Probing, DriveNumberOfAPath) {
  Dos& dos = drives.dos(drives.folder('C'));
  ASSERT_EQ(dos.set_current_drive(3), 0);
  struct Case {
    std::string path;
    int drive;
  };
  const Case cases[] = {
      {"C:\\DOS", 2}, {"c:\\dos", 2}, {"z", 25}, {"Z:", 25}, {"", 3}, {"\\DOS", 3}, {"1:\\X", 3}, {"_X", 3},
      {"MENU\\ZOLT_SYS.CFG", 3},  // a relative path lies on the current drive
      {"表示", 3},  // a double-byte character is no letter
  };
  for (const Case& c : cases) EXPECT_EQ(drive_number_of(dos, c.path), c.drive) << c.path;
}

TEST_F(Probing, FileExistsInEachMode) {
  Dos& dos = drives.dos(drives.folder('C'));
  struct Case {
    std::string path;
    int mode;
    bool exists;
  };
  const Case common[] = {
      {"C:\\DOS", EXISTS_ANY, true},           // folders match the search attribute
      {"C:\\DOS", EXISTS_NONEMPTY_DIR, true},
      {"  C:\\DOS　", EXISTS_NONEMPTY_DIR, true},  // trimmed in this mode
      {"C:\\DOS\\", EXISTS_NONEMPTY_DIR, true},
      {"C:\\EMPTY", EXISTS_NONEMPTY_DIR, true},  // "." and ".." are entries too
      {"C:\\", EXISTS_NONEMPTY_DIR, true},
      {"C:\\PLAIN.TXT", EXISTS_NONEMPTY_DIR, false},
      {"C:\\NONE", EXISTS_NONEMPTY_DIR, false},
      {"C:\\PLAIN.TXT", EXISTS_ANY, true},
      {"c:\\plain.txt", EXISTS_ANY, true},
      {"PLAIN.TXT", EXISTS_ANY, true},         // no drive letter: the current drive
      {"C:\\PLAIN.TXT", EXISTS_SYSTEM, false},
      {"C:\\NONE.TXT", EXISTS_ANY, false},
      {"C:\\*.TXT", EXISTS_ANY, true},
      {"C:\\PLAIN.TXT", 3, false},
      {"A:\\X.BAT", EXISTS_ANY, false},        // no medium
      {"A:\\", EXISTS_NONEMPTY_DIR, false},
      {"B:\\X.BAT", EXISTS_ANY, true},
      {"E:\\X.BAT", EXISTS_ANY, false},
      {"R:\\X.BAT", EXISTS_ANY, false},        // never searched, though the file is there
      {"Q:\\X.BAT", EXISTS_ANY, false},
  };
  for (const Case& c : common) {
    EXPECT_EQ(file_exists(dos, c.path, c.mode), c.exists) << c.path << " mode " << c.mode;
  }

  if (setxattr(drives.host("C/PLAIN.TXT").c_str(), "user.zolt_probe", "1", 1, 0) != 0) {
    GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
  }
  ASSERT_EQ(dos.set_attributes("C:\\IO.SYS", dos_attr::hidden | dos_attr::system | dos_attr::read_only), 0);
  ASSERT_EQ(dos.set_attributes("C:\\HIDDEN.DAT", dos_attr::hidden), 0);
  const Case attributed[] = {
      {"C:\\IO.SYS", EXISTS_SYSTEM, true},
      {"C:\\IO.SYS", EXISTS_ANY, true},
      {"C:\\HIDDEN.DAT", EXISTS_ANY, true},
      {"C:\\HIDDEN.DAT", EXISTS_SYSTEM, false},
  };
  for (const Case& c : attributed) {
    EXPECT_EQ(file_exists(dos, c.path, c.mode), c.exists) << c.path << " mode " << c.mode;
  }
}

// A data file that cannot be seen is not missing: only "no such file" (or a
// drive that is not ready, or a folder that is not there) is.
TEST_F(Probing, DataFilePresenceTellsCannotLookFromMissing) {
  drives.make_folder("OUTSIDE");
  drives.write("OUTSIDE/SECRET.CFG", "x");
  std::filesystem::create_symlink(drives.host("C/NOWHERE.CFG"), drives.host("C/DANGLING.CFG"));
  std::filesystem::create_symlink(drives.host("OUTSIDE/SECRET.CFG"), drives.host("C/OUT.CFG"));
  std::filesystem::create_symlink(drives.host("C/PLAIN.TXT"), drives.host("C/INSIDE.CFG"));
  Dos& dos = drives.dos(drives.folder('C'));
  const std::pair<std::string, Presence> cases[] = {
      {"C:\\PLAIN.TXT", Presence::present},
      {"c:\\plain.txt", Presence::present},
      {"C:\\INSIDE.CFG", Presence::present},          // a link within the drive
      {"C:\\NONE.CFG", Presence::missing},
      {"C:\\NOFOLDER\\ZOLT_SYS.CFG", Presence::missing},
      {"A:\\ZOLT_SYS.CFG", Presence::missing},        // no medium
      {"C:\\DANGLING.CFG", Presence::unreadable},     // a link that leads nowhere
      {"C:\\OUT.CFG", Presence::unreadable},          // a link out of the drive
      {"C:\\DOS", Presence::present},
  };
  for (const auto& [path, presence] : cases) {
    EXPECT_EQ(data_file_presence(dos, path), presence) << path;
  }
}

}  // namespace
}  // namespace zolt
