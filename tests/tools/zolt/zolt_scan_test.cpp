// zolt scan: the folders below a folder that qualify as entries, the ones
// that do not and why, what is registered already (by whatever path), and
// symbolic links, which it does not follow.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sjis.h"
#include "tools/zolt/zolt_fixture.h"

namespace zolt::test {
namespace {

TEST_F(ZoltTool, ScanProposesTheFoldersThatQualify) {
  ToolDrives& d = drives;
  d.tree.write("c/APPS/GAME/AUTOEXEC.GAM", "x");
  d.tree.write("c/APPS/GAME/CONFIG.GAM", "x");          // ZOL launch
  d.tree.write("c/APPS/TOOLS/EDIT/AUTOEXEC.EDT", "x");  // deeper, batch
  d.tree.write(u8s(u8"c/APPS/表/AUTOEXEC.HYO"), "x");    // a name ending in 5Ch
  d.tree.write("c/APPS/PLAIN/AUTOEXEC.BAT", "x");       // the system's own extension
  d.tree.write("c/APPS/TEMP/AUTOEXEC.TMP", "x");        // that of the temporary files
  d.tree.write("c/APPS/EMPTY/README.TXT", "x");         // no AUTOEXEC
  d.tree.write("c/APPS/AVERYLONGFOLDERNAME/SUBFOLDERX/AUTOEXEC.LNG", "x");   // over 30 bytes
  d.tree.write("c/APPS/OLD/AUTOEXEC.OLD", "x");         // registered already
  DataTables data = menu_tables();
  data.table[1] = record(2, "old", "", "C:\\APPS\\OLD", "OLD", ' ');
  data.table[3] = record(3, "title", "", "", "", ' ');
  write_tables(data);
  const std::string settings = settings_file();

  const Outcome run = zolt({"scan", "C:\\APPS", "C:\\ZOLT"});
  ASSERT_EQ(run.status, 0) << run.err;
  const DocumentReading reading = read_document(run.out);
  ASSERT_TRUE(reading.ok) << run.out;
  const AppTable& t = reading.data.table;
  EXPECT_EQ(field_text(t[1].name, 32), field_text(data.table[1].name, 32));   // kept
  EXPECT_EQ(t[2].launch_kind, 1);
  EXPECT_EQ(sjis::trim(field_text(t[2].directory, 30)), "C:\\APPS\\GAME");
  EXPECT_EQ(sjis::trim(field_text(t[2].name, 32)), "GAME");
  EXPECT_EQ(field_text(t[2].extension, 3), "GAM");
  EXPECT_EQ(t[4].launch_kind, 2);
  EXPECT_EQ(sjis::trim(field_text(t[4].directory, 30)), "C:\\APPS\\TOOLS\\EDIT");
  EXPECT_EQ(t[5].launch_kind, 2);
  EXPECT_EQ(sjis::trim(field_text(t[5].directory, 30)), "C:\\APPS\\表");
  EXPECT_EQ(sjis::trim(field_text(t[5].name, 32)), "表");
  EXPECT_EQ(t[6].launch_kind, 0);
  EXPECT_NE(run.out.find("# Proposed by zolt scan: C:\\APPS\\GAME\\AUTOEXEC.GAM"), std::string::npos);
  for (const char* skipped : {"PLAIN\\AUTOEXEC.BAT", "TEMP\\AUTOEXEC.TMP", "AVERYLONGFOLDERNAME\\SUBFOLDERX\\AUTOEXEC.LNG"}) {
    EXPECT_NE(run.err.find(std::string("skipped C:\\APPS\\") + skipped), std::string::npos) << skipped << "\n" << run.err;
  }
  EXPECT_NE(run.err.find("OLD\\AUTOEXEC.OLD is registered as entry 1"), std::string::npos) << run.err;
  EXPECT_EQ(table_file(), encode_table_file(data.table));   // printing writes nothing

  const Outcome add = zolt({"scan", "--add", "C:\\APPS", "C:\\ZOLT"});
  ASSERT_EQ(add.status, 0) << add.err;
  EXPECT_EQ(add.out, "zolt: added entries 2, 4, 5 to C:\\ZOLT\\ZOLT_APL.CFG\n");
  EXPECT_EQ(table_file(), encode_table_file(t));
  EXPECT_EQ(settings_file(), settings);
  const Outcome again = zolt({"scan", "--add", "C:\\APPS", "C:\\ZOLT"});
  EXPECT_EQ(again.out, "zolt: no folder to add\n");
}

// Links in the scanned tree are not followed: one to a registered folder
// elsewhere proposes nothing, one back into the tree repeats no path, one
// out of the drive is not entered. A registered folder named by another
// path (through a link, in lower case, with "..") is still registered.
TEST_F(ZoltTool, ScanFollowsNoLinksAndKnowsAFolderByAnyPath) {
  ToolDrives& d = drives;
  d.tree.write("c/APPS/NEW/AUTOEXEC.NEW", "x");
  d.tree.write("c/APPS/GAME/AUTOEXEC.GAM", "x");
  d.tree.write("c/APPS/TOOL/AUTOEXEC.TOL", "x");
  d.tree.write("c/ELSEWHERE/REG/AUTOEXEC.REG", "x");
  d.tree.write("outside/SECRET/AUTOEXEC.SEC", "x");
  std::filesystem::create_symlink(d.tree.path("c/ELSEWHERE/REG"), d.tree.path("c/APPS/TOREG"));
  std::filesystem::create_symlink(d.tree.path("c/APPS"), d.tree.path("c/APPS/GAME/LOOP"));
  std::filesystem::create_symlink(d.tree.path("outside"), d.tree.path("c/APPS/OUT"));
  std::filesystem::create_symlink(d.tree.path("c/APPS"), d.tree.path("c/LINKAPPS"));
  DataTables data = menu_tables();
  data.table[1] = record(2, "registered elsewhere", "", "C:\\ELSEWHERE\\REG", "REG", ' ');
  data.table[2] = record(2, "game through a link", "", "C:\\LINKAPPS\\GAME", "GAM", ' ');
  data.table[3] = record(2, "tool by another path", "", "C:\\ELSEWHERE\\..\\apps\\TOOL", "TOL", ' ');
  write_tables(data);

  const Outcome run = zolt({"scan", "C:\\APPS", "C:\\ZOLT"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("GAME\\AUTOEXEC.GAM is registered as entry 2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("TOOL\\AUTOEXEC.TOL is registered as entry 3"), std::string::npos) << run.err;
  // (A link out of the drive is no folder of the drive at all.)
  for (const char* link : {"C:\\APPS\\TOREG", "C:\\APPS\\GAME\\LOOP"}) {
    EXPECT_NE(run.err.find(std::string("skipped ") + link + ": a symbolic link (scan follows no links)"), std::string::npos)
        << link << "\n" << run.err;
  }
  EXPECT_EQ(run.err.find("AUTOEXEC.REG"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("SECRET"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("LOOP\\"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 folder proposed as entries 4"), std::string::npos) << run.err;
  const DocumentReading reading = read_document(run.out);
  ASSERT_TRUE(reading.ok) << run.out;
  EXPECT_EQ(sjis::trim(field_text(reading.data.table[4].directory, 30)), "C:\\APPS\\NEW");
  EXPECT_EQ(reading.data.table[5].launch_kind, 0);

  // The folder given may itself be a link.
  const Outcome linked = zolt({"scan", "C:\\LINKAPPS", "C:\\ZOLT"});
  ASSERT_EQ(linked.status, 0) << linked.err;
  EXPECT_NE(linked.err.find("1 folder proposed as entries 4"), std::string::npos) << linked.err;
}

TEST_F(ZoltTool, ScanAddsNothingWhenTheFreeEntriesDoNotSuffice) {
  drives.tree.write("c/APPS/A1/AUTOEXEC.AAA", "x");
  drives.tree.write("c/APPS/A2/AUTOEXEC.AAA", "x");
  DataTables data = menu_tables();
  for (int n = 1; n <= 99; ++n) data.table[static_cast<std::size_t>(n)] = record(3, "full", "", "", "", ' ');
  write_tables(data);
  const std::string table = table_file();
  const Outcome add = zolt({"scan", "--add", "C:\\APPS", "C:\\ZOLT"});
  EXPECT_EQ(add.status, 1);
  EXPECT_NE(add.err.find("2 folders to propose but 1 free entries"), std::string::npos) << add.err;
  EXPECT_NE(add.err.find("nothing was added"), std::string::npos);
  EXPECT_EQ(table_file(), table);
}

}  // namespace
}  // namespace zolt::test
