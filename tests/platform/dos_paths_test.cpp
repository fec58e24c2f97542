// DOS paths: resolution inside the mapped folders, the current drive and
// directories, and the host working directory that follows them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/sjis.h"
#include "temp_drives.h"

namespace zolt {
namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::string cwd() { return std::filesystem::current_path().string(); }

class DosPaths : public testing::Test {
 protected:
  DosPaths() {
    drives.map('C');
    drives.map('D');
    drives.map('A', "fd", false);
    drives.write("C/MENU/ZOLT_SYS.CFG", "x");
    drives.write(utf8(u8"C/日本語/ファイル.TXT"), "x");
    drives.write(utf8(u8"C/ソ/表.TXT"), "x");  // second bytes 5Ch
    drives.write("C/lower/mixed.Txt", "x");
    drives.write("C/case/abc", "x");
    drives.write("C/case/ABC", "x");
    drives.write("D/DATA.TXT", "x");
    std::filesystem::create_directory_symlink(drives.folder('D'), drives.host("C/OUT"));
    std::filesystem::create_directory_symlink(drives.host("C/MENU"), drives.host("C/INSIDE"));
    std::filesystem::create_symlink("/nonexistent/zolt/target", drives.host("C/DANGLE"));
    std::filesystem::create_symlink(drives.host("D/DATA.TXT"), drives.host("C/MENU/LINK.TXT"));
  }
  test::TempDrives drives;
};

TEST_F(DosPaths, ResolutionTable) {
  Dos& dos = drives.dos(drives.host("C/MENU"));
  ASSERT_EQ(dos.current_drive(), 2);
  ASSERT_EQ(dos.current_directory(2), "MENU");

  const std::string deep = "C:\\" + std::string(60, 'A') + "\\" + std::string(63, 'B');  // 127 bytes
  struct Case {
    std::string path;
    int error;
    std::string dos_path;   // when resolved
    std::string host;       // relative to the fixture root
  };
  const Case cases[] = {
      {"C:\\MENU\\ZOLT_SYS.CFG", 0, "C:\\MENU\\ZOLT_SYS.CFG", "C/MENU/ZOLT_SYS.CFG"},
      {"c:\\menu\\zolt_sys.cfg", 0, "C:\\MENU\\ZOLT_SYS.CFG", "C/MENU/ZOLT_SYS.CFG"},
      {"C:/menu/Zolt_Sys.Cfg", 0, "C:\\MENU\\ZOLT_SYS.CFG", "C/MENU/ZOLT_SYS.CFG"},
      {"ZOLT_SYS.CFG", 0, "C:\\MENU\\ZOLT_SYS.CFG", "C/MENU/ZOLT_SYS.CFG"},      // relative
      {"C:zolt_sys.cfg", 0, "C:\\MENU\\ZOLT_SYS.CFG", "C/MENU/ZOLT_SYS.CFG"},
      {"\\MENU\\..\\menu\\.\\ZOLT_SYS.CFG", 0, "C:\\MENU\\ZOLT_SYS.CFG", "C/MENU/ZOLT_SYS.CFG"},
      {"C:\\..\\..\\MENU", 0, "C:\\MENU", "C/MENU"},                               // ".." at the root
      {"..\\..\\..", 0, "C:\\", "C"},
      {"C:\\LOWER\\MIXED.TXT", 0, "C:\\lower\\mixed.Txt", "C/lower/mixed.Txt"},
      {"C:\\case\\abc", 0, "C:\\case\\abc", "C/case/abc"},                         // exact match wins
      {"C:\\case\\ABC", 0, "C:\\case\\ABC", "C/case/ABC"},
      {"C:\\case\\Abc", 0, "C:\\case\\ABC", "C/case/ABC"},                         // first in order
      {"C:\\日本語\\ファイル.txt", 0, "C:\\日本語\\ファイル.TXT", utf8(u8"C/日本語/ファイル.TXT")},
      {"C:\\ソ\\表.TXT", 0, "C:\\ソ\\表.TXT", utf8(u8"C/ソ/表.TXT")},
      {"C:\\日本語\\新しい.TXT", 0, "C:\\日本語\\新しい.TXT", utf8(u8"C/日本語/新しい.TXT")},  // kept as given
      {"C:\\MENU\\NEW.CFG", 0, "C:\\MENU\\NEW.CFG", "C/MENU/NEW.CFG"},
      {"D:", 0, "D:\\", "D"},
      {"d:data.txt", 0, "D:\\DATA.TXT", "D/DATA.TXT"},
      {"C:\\INSIDE\\ZOLT_SYS.CFG", 0, "C:\\INSIDE\\ZOLT_SYS.CFG", "C/INSIDE/ZOLT_SYS.CFG"},
      {deep, 0, deep, "C/" + std::string(60, 'A') + "/" + std::string(63, 'B')},
      {"C:\\MISSING\\X", dos_error::path_not_found, "", ""},
      {"C:\\MENU\\ZOLT_SYS.CFG\\X", dos_error::path_not_found, "", ""},           // a file on the way
      {"C:\\MENU\\\x80.TXT", dos_error::path_not_found, "", ""},                   // not Shift-JIS
      {"C:\\MENU\\*.CFG", 0, "C:\\MENU\\*.CFG", "C/MENU/*.CFG"},                   // kept, for searches
      {"Q:\\X", dos_error::invalid_drive, "", ""},
      {"1:\\X", dos_error::invalid_drive, "", ""},
      {"A:\\X.BAT", dos_error::not_ready, "", ""},
      {"A:", dos_error::not_ready, "", ""},
      {deep + "B", dos_error::path_not_found, "", ""},                             // 128 bytes
      {std::string(120, 'X'), dos_error::path_not_found, "", ""},                  // too long from MENU
      {"C:\\OUT\\DATA.TXT", dos_error::access_denied, "", ""},                     // link to drive D
      {"C:\\OUT", dos_error::access_denied, "", ""},
      {"C:\\DANGLE", dos_error::access_denied, "", ""},
      {"C:\\MENU\\LINK.TXT", dos_error::access_denied, "", ""},
  };
  std::filesystem::create_directories(drives.host("C/" + std::string(60, 'A')));
  for (const Case& c : cases) {
    int error = -1;
    std::optional<ResolvedPath> resolved = dos.resolve(c.path, &error);
    const std::string shown = sjis::to_utf8(c.path);
    EXPECT_EQ(error, c.error) << shown;
    EXPECT_EQ(resolved.has_value(), c.error == 0) << shown;
    if (!resolved) continue;
    EXPECT_EQ(resolved->dos_path, c.dos_path) << shown;
    EXPECT_EQ(resolved->host_path, drives.host(c.host)) << shown;
    EXPECT_EQ(resolved->drive, c.dos_path[0] - 'A') << shown;
    EXPECT_FALSE(resolved->is_device) << shown;
  }
}

TEST_F(DosPaths, DevicesInAnyExistingFolder) {
  Dos& dos = drives.dos();
  struct Case {
    std::string path;
    std::string host;
    int error;
  };
  const Case cases[] = {
      {"NUL", "/dev/null", 0},
      {"c:\\menu\\nul.txt", "/dev/null", 0},
      {"CON", "", 0},
      {"C:\\MISSING\\NUL", "", dos_error::path_not_found},  // "IF EXIST DIR\NUL" tests the folder
  };
  for (const Case& c : cases) {
    int error = -1;
    std::optional<ResolvedPath> resolved = dos.resolve(c.path, &error);
    EXPECT_EQ(error, c.error) << c.path;
    if (!resolved) continue;
    EXPECT_TRUE(resolved->is_device) << c.path;
    EXPECT_EQ(resolved->host_path, c.host) << c.path;
  }
}

TEST_F(DosPaths, CurrentDriveComesFromTheWorkingDirectory) {
  {
    Dos& dos = drives.dos(drives.host(utf8(u8"C/日本語")));
    EXPECT_EQ(dos.current_drive(), 2);
    EXPECT_EQ(dos.current_directory(2), "日本語");
    EXPECT_EQ(dos.current_directory(3), "");
  }
  {
    // Nested folders: the deepest drive wins.
    test::TempDrives nested;
    nested.map('C');
    std::string error;
    std::optional<DriveMap> map =
        DriveMap::parse("C=" + nested.folder('C') + ";E=" + nested.host("C/SUB"), "/", error);
    ASSERT_TRUE(map) << error;
    nested.make_folder("C/SUB/IN");
    ASSERT_EQ(chdir(nested.host("C/SUB/IN").c_str()), 0);
    Dos dos(*map);
    EXPECT_EQ(dos.current_drive(), 4);
    EXPECT_EQ(dos.current_directory(4), "IN");
  }
  {
    // A folder that DOS cannot spell leaves the drive at its root.
    drives.make_folder(utf8(u8"C/\uD55C"));
    Dos& dos = drives.dos(drives.host(utf8(u8"C/\uD55C")));
    EXPECT_EQ(dos.current_drive(), 2);
    EXPECT_EQ(dos.current_directory(2), "");
    EXPECT_EQ(cwd(), drives.folder('C'));
  }
  {
    // Outside every drive: to the root of the first drive in the map.
    Dos& dos = drives.dos(drives.root());
    EXPECT_EQ(dos.current_drive(), 2);
    EXPECT_EQ(dos.current_directory(2), "");
    EXPECT_EQ(cwd(), drives.folder('C'));
  }
  {
    // The first drive is a floppy without a medium: its drive is reported,
    // and the working directory stays where it was.
    test::TempDrives floppy_first;
    floppy_first.map('A', "fd", false);
    floppy_first.map('C');
    Dos& dos = floppy_first.dos(floppy_first.root());
    EXPECT_EQ(dos.current_drive(), 0);
    EXPECT_EQ(cwd(), floppy_first.root());
  }
}

TEST_F(DosPaths, WorkingDirectoryFollowsTheCurrentDrive) {
  Dos& dos = drives.dos();
  EXPECT_EQ(dos.change_directory("\\menu"), 0);
  EXPECT_EQ(dos.current_directory(2), "MENU");
  EXPECT_EQ(cwd(), drives.host("C/MENU"));

  // Another drive's directory changes without moving the process.
  drives.make_folder("D/SUB");
  EXPECT_EQ(dos.change_directory("D:\\sub"), 0);
  EXPECT_EQ(dos.current_directory(3), "SUB");
  EXPECT_EQ(cwd(), drives.host("C/MENU"));

  EXPECT_EQ(dos.set_current_drive(3), 0);
  EXPECT_EQ(dos.current_drive(), 3);
  EXPECT_EQ(cwd(), drives.host("D/SUB"));
  EXPECT_EQ(dos.resolve("X.TXT")->dos_path, "D:\\SUB\\X.TXT");

  EXPECT_EQ(dos.change_directory(".."), 0);
  EXPECT_EQ(cwd(), drives.folder('D'));

  EXPECT_EQ(dos.set_current_drive(16), dos_error::invalid_drive);
  EXPECT_EQ(dos.set_current_drive(0), dos_error::not_ready);
  EXPECT_EQ(dos.current_drive(), 3);
  EXPECT_EQ(dos.change_directory("C:\\MENU\\ZOLT_SYS.CFG"), dos_error::path_not_found);
  EXPECT_EQ(dos.change_directory("C:\\NOWHERE"), dos_error::path_not_found);
  EXPECT_EQ(dos.change_directory("C:\\OUT"), dos_error::path_not_found);
  EXPECT_EQ(dos.current_directory(2), "MENU");

  // Back on C, in the directory it kept.
  EXPECT_EQ(dos.set_current_drive(2), 0);
  EXPECT_EQ(cwd(), drives.host("C/MENU"));
}

TEST(DosPathsThroughALink, DriveFolderNamedThroughASymbolicLink) {
  test::TempDrives drives;
  drives.make_folder("REAL/SUB");
  drives.write("REAL/SUB/F.TXT", "x");
  std::filesystem::create_directory_symlink(drives.host("REAL"), drives.host("C"));
  std::filesystem::create_directory_symlink(drives.host("REAL/SUB"), drives.host("REAL/BACK"));
  drives.map('C', "", false);
  // The working directory is the real folder, as getcwd reports it.
  Dos& dos = drives.dos(drives.host("REAL/SUB"));
  EXPECT_EQ(dos.current_drive(), 2);
  EXPECT_EQ(dos.current_directory(2), "SUB");
  std::optional<ResolvedPath> resolved = dos.resolve("F.TXT");
  ASSERT_TRUE(resolved);
  EXPECT_EQ(resolved->dos_path, "C:\\SUB\\F.TXT");
  EXPECT_EQ(dos.resolve("C:\\BACK\\F.TXT")->dos_path, "C:\\BACK\\F.TXT");  // a link within the drive
  EXPECT_EQ(dos.dos_path_of_host(drives.host("REAL/SUB/F.TXT")), "C:\\SUB\\F.TXT");
  EXPECT_EQ(dos.dos_path_of_host(drives.host("C/SUB/F.TXT")), "C:\\SUB\\F.TXT");
}

TEST_F(DosPaths, DosPathOfAHostPath) {
  Dos& dos = drives.dos();
  EXPECT_EQ(dos.dos_path_of_host(drives.host("C/MENU/ZOLT_SYS.CFG")), "C:\\MENU\\ZOLT_SYS.CFG");
  EXPECT_EQ(dos.dos_path_of_host(drives.host(utf8(u8"C/日本語/x/../ファイル.TXT"))), "C:\\日本語\\ファイル.TXT");
  EXPECT_EQ(dos.dos_path_of_host(drives.folder('D')), "D:\\");
  EXPECT_EQ(dos.dos_path_of_host("MENU/ZOLT_SYS.CFG"), "C:\\MENU\\ZOLT_SYS.CFG");  // relative to the cwd
  EXPECT_EQ(dos.dos_path_of_host(drives.root()), std::nullopt);
  EXPECT_EQ(dos.dos_path_of_host(drives.host(utf8(u8"C/\uD55C"))), std::nullopt);
  EXPECT_EQ(dos.dos_path_of_host("/"), std::nullopt);
}

}  // namespace
}  // namespace zolt
