// ATTRIB on the host's user.DOSATTRIB attributes.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "tools/programs/attrib.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

bool xattrs_supported(const std::string& file) {
  return ::setxattr(file.c_str(), "user.zolt_probe", "1", 1, 0) == 0;
}

TEST(Attrib, SetsClearsAndListsAttributes) {
  ToolDrives drives;
  drives.tree.write("c/IO.SYS", "x");
  drives.tree.write("c/MSDOS.SYS", "x");
  drives.tree.write("c/README.TXT", "x");
  drives.tree.write("c/SUB/DEEP.SYS", "x");
  if (!xattrs_supported(drives.tree.path("c/IO.SYS"))) GTEST_SKIP() << "no user xattrs here";

  EXPECT_EQ(drives.program("ATTRIB", {"+S", "+H", "+R", "C:\\*.SYS"}).status, 0);
  EXPECT_EQ(drives.program("ATTRIB", {"+A", "SUB\\DEEP.SYS"}).status, 0);
  Outcome list = drives.program("ATTRIB", {});
  EXPECT_EQ(list.status, 0);
  // Hidden and system files are listed too; the order is the folder's.
  EXPECT_NE(list.out.find("   SHR     C:\\IO.SYS\r\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("   SHR     C:\\MSDOS.SYS\r\n"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("           C:\\README.TXT\r\n"), std::string::npos) << list.out;
  EXPECT_EQ(list.out.find("DEEP"), std::string::npos);

  EXPECT_EQ(drives.program("ATTRIB", {"-H", "-R", "IO.SYS"}).status, 0);
  Outcome one = drives.program("ATTRIB", {"c:\\io.sys"});
  EXPECT_EQ(one.out, "   S       C:\\IO.SYS\r\n");
  Outcome deep = drives.program("ATTRIB", {"*.SYS", "/S"});
  EXPECT_NE(deep.out.find("A          C:\\SUB\\DEEP.SYS\r\n"), std::string::npos) << deep.out;
}

TEST(Attrib, FoldersWhoseLastCharacterEndsIn5Ch) {
  // 表 is 95h 5Ch in Shift-JIS; its second byte is no separator.
  ToolDrives drives;
  drives.tree.write(u8s(u8"c/表/F.TXT"), "x");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{u8s(u8"C:\\表\\*.*")}, {u8s(u8"C:\\表\\")}, {"F.TXT", "/S"}}) {
    SCOPED_TRACE(args[0]);
    Outcome run = drives.program("ATTRIB", args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "           C:\\表\\F.TXT\r\n");
  }
}

TEST(Attrib, AFolderNamedWithoutWildcardsIsTheFolderItself) {
  ToolDrives drives;
  drives.tree.write("c/SUB/F.TXT", "x");
  if (!xattrs_supported(drives.tree.path("c/SUB/F.TXT"))) GTEST_SKIP() << "no user xattrs here";
  EXPECT_EQ(drives.program("ATTRIB", {"sub"}).out, "           C:\\SUB\r\n");
  EXPECT_EQ(drives.program("ATTRIB", {"+H", "+S", "SUB"}).status, 0);
  EXPECT_EQ(drives.program("ATTRIB", {"SUB"}).out, "   SH      C:\\SUB\r\n");
  // Its files are untouched, and a wildcard lists files only.
  EXPECT_EQ(drives.program("ATTRIB", {"SUB\\*.*"}).out, "           C:\\SUB\\F.TXT\r\n");
  Outcome all = drives.program("ATTRIB", {"*.*"});
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(all.out, "");
  EXPECT_TRUE(std::filesystem::is_directory(drives.tree.path("c/SUB")));
}

TEST(Attrib, BadArgumentsAndMissingFiles) {
  ToolDrives drives;
  drives.tree.write("c/A.TXT", "x");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"+X", "A.TXT"}, 1, "Invalid parameter - +X\r\n"},
      {{"+R", "-R", "A.TXT"}, 1, "Invalid parameter - -R\r\n"},
      {{"/Q"}, 1, "Invalid switch - /Q\r\n"},
      {{"A.TXT", "B.TXT"}, 1, "Too many parameters - B.TXT\r\n"},
      {{"NONE.TXT"}, 1, "File not found - NONE.TXT\r\n"},
      {{"A:\\*.*"}, 1, "Not ready reading drive A\r\n"},
      {{"Q:\\*.*"}, 1, "Invalid drive\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Outcome run = drives.program("ATTRIB", c.args);
    EXPECT_EQ(run.status, c.status);
    if (c.err.rfind("Invalid p", 0) == 0 || c.err.rfind("Invalid s", 0) == 0 || c.err.rfind("Too", 0) == 0) {
      EXPECT_EQ(run.err, c.err + std::string(ATTRIB_USAGE) + "\r\n");
    } else {
      EXPECT_EQ(run.err, c.err);
    }
  }
}

}  // namespace
}  // namespace zolt::test
