// DOS files: text lines, whole files, atomic replacement, records, and the
// operations on names and folders.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "temp_drives.h"

namespace zolt {
namespace {

using Lines = std::vector<std::string>;

class DosFiles : public testing::Test {
 protected:
  DosFiles() {
    drives.map('C');
    drives.map('A', "fd");
  }
  Dos& dos() { return drives.dos(); }
  test::TempDrives drives;
};

TEST_F(DosFiles, ReadLinesTakesEveryLineEnd) {
  struct Case {
    std::string bytes;
    Lines lines;
  };
  const Case cases[] = {
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},               // last line without an end
      {"A\r\n\r\nB\r\n", {"A", "", "B"}},   // an empty line stays
      {"A\r\nB\r\n\x1A" "C\r\n", {"A", "B"}},  // end-of-file mark
      {"A\r\nB\x1A", {"A", "B"}},
      {"\x1A" "A", {}},
      {"", {}},
      {"A\rB\r\n", {"A\rB"}},                // a lone CR is text
      {"ソ\r\n表\\\r\n", {"ソ", "表\\"}},     // second bytes 5Ch pass through
  };
  Dos& d = dos();
  for (const Case& c : cases) {
    drives.write("C/T.TXT", c.bytes);
    Lines lines{"stale"};
    EXPECT_EQ(d.read_lines("C:\\T.TXT", lines), 0);
    EXPECT_EQ(lines, c.lines) << testing::PrintToString(c.bytes);
  }
  Lines lines{"stale"};
  EXPECT_EQ(d.read_lines("C:\\NONE.TXT", lines), dos_error::file_not_found);
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(d.read_lines("C:\\NODIR\\NONE.TXT", lines), dos_error::path_not_found);
  drives.make_folder("C/DIR");
  EXPECT_EQ(d.read_lines("C:\\DIR", lines), dos_error::access_denied);
}

TEST_F(DosFiles, WrittenLinesEndInCrLf) {
  Dos& d = dos();
  EXPECT_EQ(d.write_lines("C:\\OUT.TXT", {"@ECHO OFF", "", "表示"}), 0);
  EXPECT_EQ(drives.read("C/OUT.TXT"), "@ECHO OFF\r\n\r\n表示\r\n");
  EXPECT_EQ(d.write_lines("c:\\out.txt", {"X"}), 0);  // overwrites the same file
  EXPECT_EQ(drives.read("C/OUT.TXT"), "X\r\n");
  EXPECT_EQ(d.append_lines("C:\\OUT.TXT", {"Y", "Z"}), 0);
  EXPECT_EQ(drives.read("C/OUT.TXT"), "X\r\nY\r\nZ\r\n");
  EXPECT_EQ(d.append_lines("C:\\NEW.TXT", {"N"}), 0);
  EXPECT_EQ(drives.read("C/NEW.TXT"), "N\r\n");
  EXPECT_EQ(d.write_lines("C:\\NODIR\\X.TXT", {"X"}), dos_error::path_not_found);
  // Wildcards and control characters make no file name.
  EXPECT_EQ(d.write_lines("C:\\*.TXT", {"X"}), dos_error::path_not_found);
  EXPECT_EQ(d.write_file("C:\\A?.TXT", "X"), dos_error::path_not_found);
  EXPECT_EQ(d.make_directory("C:\\A\tB"), dos_error::path_not_found);
  EXPECT_EQ(d.rename_file("C:\\OUT.TXT", "C:\\*.BAK"), dos_error::path_not_found);
  EXPECT_FALSE(drives.exists("C/*.TXT"));
  EXPECT_EQ(d.write_lines("NUL", {"gone"}), 0);
  std::string bytes = "stale";
  EXPECT_EQ(d.read_file("NUL", bytes), 0);
  EXPECT_EQ(bytes, "");
}

TEST_F(DosFiles, ReplaceFileSwapsTheWholeFile) {
  Dos& d = dos();
  EXPECT_EQ(d.replace_file("C:\\DATA.CFG", "first"), 0);  // a new file
  EXPECT_EQ(drives.read("C/DATA.CFG"), "first");
  chmod(drives.host("C/DATA.CFG").c_str(), 0640);
  const bool xattrs = setxattr(drives.host("C/DATA.CFG").c_str(), "user.DOSATTRIB", "0x2", 3, 0) == 0;

  EXPECT_EQ(d.replace_file("c:\\data.cfg", "second"), 0);
  EXPECT_EQ(drives.read("C/DATA.CFG"), "second");
  struct stat st {};
  ASSERT_EQ(stat(drives.host("C/DATA.CFG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  if (xattrs) {
    std::uint8_t attributes = 0;
    EXPECT_EQ(d.get_attributes("C:\\DATA.CFG", attributes), 0);
    EXPECT_EQ(attributes, dos_attr::hidden);
  }
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.folder('C')),
                          std::filesystem::directory_iterator()),
            1);

  // A read-only file is not replaced.
  chmod(drives.host("C/DATA.CFG").c_str(), 0444);
  EXPECT_EQ(d.replace_file("C:\\DATA.CFG", "third"), dos_error::access_denied);
  EXPECT_EQ(drives.read("C/DATA.CFG"), "second");
}

// Staged replacements: written and flushed beside the old files, nothing in
// place until each is committed; a discarded one leaves nothing; a write past
// the file-size limit fails (the host layer ignores SIGXFSZ) and leaves
// nothing either.
TEST_F(DosFiles, StagedReplacementsComeIntoPlaceOnlyWhenCommitted) {
  drives.write("C/A.CFG", "old a");
  drives.write("C/B.CFG", "old b");
  Dos& d = dos();
  StagedFile a, b, c;
  ASSERT_EQ(d.stage_replacement("C:\\A.CFG", "new a", a), 0);
  ASSERT_EQ(d.stage_replacement("C:\\B.CFG", "new b", b), 0);
  ASSERT_EQ(d.stage_replacement("C:\\NEW.CFG", "new c", c), 0);
  EXPECT_EQ(drives.read("C/A.CFG"), "old a");
  EXPECT_EQ(drives.read("C/B.CFG"), "old b");
  EXPECT_FALSE(drives.exists("C/NEW.CFG"));
  EXPECT_EQ(d.commit_replacement(a, false), 0);
  EXPECT_EQ(d.commit_replacement(b, false), 0);
  d.sync_replacement_folder(b);
  d.discard_replacement(c);
  EXPECT_EQ(drives.read("C/A.CFG"), "new a");
  EXPECT_EQ(drives.read("C/B.CFG"), "new b");
  EXPECT_FALSE(drives.exists("C/NEW.CFG"));

  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit limit = old_limit;
  limit.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &limit);
  StagedFile big;
  const int result = d.stage_replacement("C:\\A.CFG", std::string(1000, 'x'), big);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(result, dos_error::write_fault);
  EXPECT_EQ(drives.read("C/A.CFG"), "new a");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.folder('C')),
                          std::filesystem::directory_iterator()),
            2);
}

// Files committed together go in place as one change: a commit cut short
// after its first rename (here a folder in the way of the second, the
// nearest a test gets to a kill between the renames without killing
// itself) leaves a journal, from which finish_replacements puts the rest in
// place; a file written since is left alone, and a journal that names files
// of no such commit is dropped.
TEST_F(DosFiles, FilesCommittedTogetherAreFinishedAfterACutShortCommit) {
  Dos& d = dos();
  const std::vector<std::string> paths = {"C:\\A.CFG", "C:\\B.CFG"};
  const auto cut_short_commit = [&] {
    drives.write("C/A.CFG", "old a");
    drives.write("C/B.CFG", "old b");
    StagedFile a, b;
    EXPECT_EQ(d.stage_replacement(paths[0], "new a", a), 0);
    EXPECT_EQ(d.stage_replacement(paths[1], "new b", b), 0);
    // The old B (the same file) set aside, a folder with a file in its place.
    std::filesystem::rename(drives.folder('C') + "/B.CFG", drives.folder('C') + "/B.OLD");
    drives.write("C/B.CFG/IN.TXT", "x");
    std::size_t failed = 9;
    std::vector<StagedFile*> files = {&a, &b};
    EXPECT_NE(d.commit_replacements(files, failed), 0);
    EXPECT_EQ(failed, 1u);
    EXPECT_TRUE(a.temp_host.empty());
    EXPECT_FALSE(b.temp_host.empty());
    std::filesystem::remove_all(drives.folder('C') + "/B.CFG");
    std::filesystem::rename(drives.folder('C') + "/B.OLD", drives.folder('C') + "/B.CFG");
    EXPECT_EQ(drives.read("C/A.CFG"), "new a");
    EXPECT_EQ(drives.read("C/B.CFG"), "old b");
    EXPECT_TRUE(drives.exists("C/.A.CFG.commit"));
  };
  const auto names = [&] {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(drives.folder('C'))) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  };

  cut_short_commit();
  // The sweep of leftovers keeps what the journal still needs.
  d.remove_stale_replacements(paths);
  EXPECT_EQ(names().size(), 4u);
  EXPECT_EQ(d.finish_replacements(paths), 0);
  EXPECT_EQ(drives.read("C/A.CFG"), "new a");
  EXPECT_EQ(drives.read("C/B.CFG"), "new b");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.CFG", "B.CFG"}));
  EXPECT_EQ(d.finish_replacements(paths), 0);   // nothing left to do

  // B written by someone else after the cut-short commit: it stays.
  cut_short_commit();
  ASSERT_EQ(d.replace_file(paths[1], "edited b"), 0);
  EXPECT_EQ(d.finish_replacements(paths), 0);
  EXPECT_EQ(drives.read("C/B.CFG"), "edited b");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.CFG", "B.CFG"}));

  // A journal naming a file that no commit of these paths makes.
  cut_short_commit();
  std::string journal = drives.read("C/.A.CFG.commit");
  const std::string target = drives.folder('C') + "/B.CFG";
  journal.replace(journal.find(target), target.size(), drives.folder('C') + "/OTHER.CFG");
  drives.write("C/.A.CFG.commit", journal);
  EXPECT_EQ(d.finish_replacements(paths), 0);
  EXPECT_EQ(drives.read("C/B.CFG"), "old b");
  EXPECT_FALSE(drives.exists("C/OTHER.CFG"));
  EXPECT_FALSE(drives.exists("C/.A.CFG.commit"));
  d.remove_stale_replacements(paths);
  EXPECT_EQ(names(), (std::vector<std::string>{"A.CFG", "B.CFG"}));

  // A whole commit leaves nothing beside the files.
  StagedFile a, b;
  ASSERT_EQ(d.stage_replacement(paths[0], "third a", a), 0);
  ASSERT_EQ(d.stage_replacement(paths[1], "third b", b), 0);
  std::size_t failed = 0;
  std::vector<StagedFile*> files = {&a, &b};
  EXPECT_EQ(d.commit_replacements(files, failed), 0);
  EXPECT_EQ(drives.read("C/A.CFG"), "third a");
  EXPECT_EQ(drives.read("C/B.CFG"), "third b");
  EXPECT_EQ(names(), (std::vector<std::string>{"A.CFG", "B.CFG"}));
}

// Root writes into read-only folders, so the replacement is tried by an
// unprivileged user in a child process when the tests run as root.
TEST_F(DosFiles, ReplaceFileInAReadOnlyFolderLeavesTheOldFile) {
  drives.write("C/MENU/ZOLT_SYS.CFG", "old and whole\r\n");
  ::chmod(drives.root().c_str(), 0755);
  ::chmod(drives.folder('C').c_str(), 0755);
  ::chmod(drives.host("C/MENU").c_str(), 0555);
  const DriveMap map = drives.drive_map();
  EXPECT_EXIT(
      {
        if (::geteuid() == 0) {
          const passwd* nobody = ::getpwnam("nobody");
          if (nobody == nullptr || ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(10);
        }
        if (::chdir(drives.folder('C').c_str()) != 0) ::_exit(11);
        Dos d(map);
        ::_exit(d.replace_file("C:\\MENU\\ZOLT_SYS.CFG", "new") != 0 ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EQ(drives.read("C/MENU/ZOLT_SYS.CFG"), "old and whole\r\n");
  ::chmod(drives.host("C/MENU").c_str(), 0755);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(drives.host("C/MENU")),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(DosFiles, ReadOnlyFilesRefuseEveryWrite) {
  drives.write("C/RO.TXT", "keep");
  chmod(drives.host("C/RO.TXT").c_str(), 0444);
  Dos& d = dos();
  EXPECT_EQ(d.write_file("C:\\RO.TXT", "x"), dos_error::access_denied);
  EXPECT_EQ(d.write_lines("C:\\RO.TXT", {"x"}), dos_error::access_denied);
  EXPECT_EQ(d.append_lines("C:\\RO.TXT", {"x"}), dos_error::access_denied);
  EXPECT_EQ(d.write_record("C:\\RO.TXT", 0, "x"), dos_error::access_denied);
  EXPECT_EQ(d.delete_file("C:\\RO.TXT"), dos_error::access_denied);
  EXPECT_EQ(drives.read("C/RO.TXT"), "keep");
  std::string bytes;
  EXPECT_EQ(d.read_file("C:\\RO.TXT", bytes), 0);
  EXPECT_EQ(bytes, "keep");
}

TEST_F(DosFiles, RecordsReadShortAndWriteBeyondTheEnd) {
  drives.write("C/REC.DAT", "0123456789");
  Dos& d = dos();
  std::string out;
  EXPECT_EQ(d.read_record("C:\\REC.DAT", 2, 3, out), 0);
  EXPECT_EQ(out, "234");
  EXPECT_EQ(d.read_record("C:\\REC.DAT", 8, 5, out), 0);
  EXPECT_EQ(out, "89");
  EXPECT_EQ(d.read_record("C:\\REC.DAT", 20, 5, out), 0);
  EXPECT_EQ(out, "");
  EXPECT_EQ(d.write_record("C:\\REC.DAT", 3, "ab"), 0);
  EXPECT_EQ(drives.read("C/REC.DAT"), "012ab56789");
  EXPECT_EQ(d.write_record("C:\\REC.DAT", 12, "Z"), 0);
  EXPECT_EQ(drives.read("C/REC.DAT"), std::string("012ab56789\0\0Z", 13));
  EXPECT_EQ(d.read_record("C:\\NONE.DAT", 0, 1, out), dos_error::file_not_found);
}

TEST_F(DosFiles, NamesAndFolders) {
  drives.write("C/A.TXT", "a");
  drives.write("C/B.TXT", "b");
  drives.write("C/SUB/IN.TXT", "in");
  Dos& d = dos();

  // Renaming never overwrites, and stays on one drive.
  EXPECT_EQ(d.rename_file("C:\\A.TXT", "C:\\B.TXT"), dos_error::access_denied);
  EXPECT_EQ(drives.read("C/B.TXT"), "b");
  EXPECT_EQ(d.rename_file("C:\\A.TXT", "A:\\A.TXT"), dos_error::access_denied);
  EXPECT_EQ(d.rename_file("C:\\NONE.TXT", "C:\\X.TXT"), dos_error::file_not_found);
  EXPECT_EQ(d.rename_file("c:\\a.txt", "C:\\SUB\\MOVED.TXT"), 0);
  EXPECT_EQ(drives.read("C/SUB/MOVED.TXT"), "a");
  EXPECT_EQ(d.rename_file("C:\\B.TXT", "C:\\b.txt"), 0);  // a new spelling of the same name
  EXPECT_TRUE(drives.exists("C/b.txt"));
  EXPECT_FALSE(drives.exists("C/B.TXT"));

  EXPECT_EQ(d.delete_file("C:\\B.TXT"), 0);
  EXPECT_FALSE(drives.exists("C/b.txt"));
  EXPECT_EQ(d.delete_file("C:\\B.TXT"), dos_error::file_not_found);
  EXPECT_EQ(d.delete_file("C:\\SUB"), dos_error::access_denied);

  EXPECT_EQ(d.make_directory("C:\\NEW"), 0);
  EXPECT_EQ(d.make_directory("C:\\new"), dos_error::access_denied);
  EXPECT_EQ(d.make_directory("C:\\NONE\\NEW"), dos_error::path_not_found);
  EXPECT_EQ(d.remove_directory("C:\\SUB"), dos_error::access_denied);  // not empty
  EXPECT_EQ(d.remove_directory("C:\\"), dos_error::access_denied);
  EXPECT_EQ(d.remove_directory("C:\\NONE"), dos_error::path_not_found);
  EXPECT_EQ(d.change_directory("C:\\NEW"), 0);
  EXPECT_EQ(d.remove_directory("C:\\NEW"), dos_error::access_denied);  // the current directory
  EXPECT_EQ(d.change_directory("\\"), 0);
  EXPECT_EQ(d.remove_directory("C:\\NEW"), 0);
  EXPECT_FALSE(drives.exists("C/NEW"));
}

TEST_F(DosFiles, DrivesThatCannotBeWritten) {
  test::TempDrives other;
  other.map('C');
  other.map('E', "", false);      // a fixed disk whose folder is missing
  other.map('A', "fd", false);    // a floppy without a medium
  other.map('B', "fd");
  Dos& d = other.dos();
  std::string bytes;
  EXPECT_EQ(d.read_file("E:\\X.TXT", bytes), dos_error::file_not_found);
  EXPECT_EQ(d.write_file("E:\\X.TXT", "x"), dos_error::path_not_found);
  EXPECT_EQ(d.read_file("A:\\X.TXT", bytes), dos_error::not_ready);
  EXPECT_EQ(d.write_file("A:\\X.TXT", "x"), dos_error::not_ready);
  EXPECT_EQ(d.make_directory("A:\\D"), dos_error::not_ready);

  // No write bit on the floppy's folder: write-protected, for root too.
  chmod(other.folder('B').c_str(), 0555);
  EXPECT_EQ(d.write_file("B:\\X.TXT", "x"), dos_error::write_protected);
  EXPECT_EQ(d.replace_file("B:\\X.TXT", "x"), dos_error::write_protected);
  EXPECT_EQ(d.make_directory("B:\\D"), dos_error::write_protected);
}

}  // namespace
}  // namespace zolt
