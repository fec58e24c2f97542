// DOS attributes and directory search.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/sjis.h"
#include "temp_drives.h"

namespace zolt {
namespace {

std::string utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

bool user_xattrs_work(const std::string& folder) {
  const std::string probe = folder + "/.xattr_probe";
  std::ofstream(probe).put('x');
  const bool ok = setxattr(probe.c_str(), "user.zolt_probe", "1", 1, 0) == 0;
  std::filesystem::remove(probe);
  return ok;
}

// Runs the current test once more, alone, in a user and mount namespace of
// its own (unshare -rm), where it may mount whoever runs it. Its output is
// passed on; the result is its exit status, or -1 when it only skipped.
int rerun_in_own_namespace() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  int out[2];
  if (::pipe(out) != 0) return 127;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    ::setenv("ZOLT_TEST_IN_OWN_NAMESPACE", "1", 1);
    ::execl("/usr/bin/unshare", "unshare", "-rm", self.c_str(), filter.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::cout << text;
  if (text.find("[  SKIPPED ]") != std::string::npos) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> all_names(const Dos& dos, const std::string& pattern, std::uint8_t mask) {
  std::vector<std::string> names;
  DirSearch search;
  FindEntry found;
  for (int result = dos.find_first(pattern, mask, search, found); result == 0; result = dos.find_next(search, found)) {
    names.push_back(found.name);
  }
  return names;
}

class DosSearch : public testing::Test {
 protected:
  DosSearch() {
    drives.map('C');
    drives.map('A', "fd", false);
    for (const char* name : {"ZOLT_SYS.CFG", "ZOLT_APL.CFG", "README", "a.b.c", "AUTOEXEC.BAT", "CONFIG.V62",
                             "DOS/FORMAT.EXE"}) {
      drives.write(std::string("C/") + name, "12345");
    }
    drives.write(utf8(u8"C/日本語.TXT"), "x");
    drives.make_folder("C/EMPTY");
  }
  bool xattrs() { return user_xattrs_work(drives.folder('C')); }
  test::TempDrives drives;
};

TEST_F(DosSearch, AttributesThroughDosattrib) {
  if (!xattrs()) GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
  drives.write("C/IO.SYS", "x");
  Dos& dos = drives.dos();
  std::uint8_t attributes = 0xFF;
  EXPECT_EQ(dos.get_attributes("C:\\IO.SYS", attributes), 0);
  EXPECT_EQ(attributes, 0);
  EXPECT_EQ(dos.get_attributes("C:\\DOS", attributes), 0);
  EXPECT_EQ(attributes, dos_attr::directory);

  const std::uint8_t hsr = dos_attr::hidden | dos_attr::system | dos_attr::read_only;
  EXPECT_EQ(dos.set_attributes("c:\\io.sys", hsr), 0);
  EXPECT_EQ(dos.get_attributes("C:\\IO.SYS", attributes), 0);
  EXPECT_EQ(attributes, hsr);
  struct stat st {};
  stat(drives.host("C/IO.SYS").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);  // read-only: no write permission
  char value[32] = {};
  const ssize_t length = getxattr(drives.host("C/IO.SYS").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
  ASSERT_GT(length, 0);
  EXPECT_EQ(std::string(value, static_cast<std::size_t>(length)), "0x7");

  // And back, although the file was read-only.
  EXPECT_EQ(dos.set_attributes("C:\\IO.SYS", dos_attr::archive), 0);
  EXPECT_EQ(dos.get_attributes("C:\\IO.SYS", attributes), 0);
  EXPECT_EQ(attributes, dos_attr::archive);
  EXPECT_EQ(dos.set_attributes("C:\\IO.SYS", 0), 0);
  EXPECT_EQ(dos.get_attributes("C:\\IO.SYS", attributes), 0);
  EXPECT_EQ(attributes, 0);

  // The forms other programs write: with a closing NUL, upper-case digits,
  // or something that is no such text at all.
  struct Stored {
    std::string value;
    std::uint8_t attributes;
  };
  const Stored stored[] = {
      {std::string("0x26\0", 5), dos_attr::hidden | dos_attr::system | dos_attr::archive},
      {"0X2", dos_attr::hidden},
      {"0x10", 0},   // the directory bit of the text does not count
      {"junk", 0},
      {std::string("\0\0\3\0", 4), 0},
  };
  for (const Stored& s : stored) {
    ASSERT_EQ(setxattr(drives.host("C/IO.SYS").c_str(), "user.DOSATTRIB", s.value.data(), s.value.size(), 0), 0);
    EXPECT_EQ(dos.get_attributes("C:\\IO.SYS", attributes), 0);
    EXPECT_EQ(attributes, s.attributes) << testing::PrintToString(s.value);
  }

  EXPECT_EQ(dos.set_attributes("C:\\IO.SYS", dos_attr::volume), dos_error::access_denied);
  EXPECT_EQ(dos.set_attributes("C:\\IO.SYS", dos_attr::directory), dos_error::access_denied);
  EXPECT_EQ(dos.set_attributes("C:\\DOS", dos_attr::directory | dos_attr::hidden), 0);
  EXPECT_EQ(dos.get_attributes("C:\\DOS", attributes), 0);
  EXPECT_EQ(attributes, dos_attr::directory | dos_attr::hidden);
  EXPECT_EQ(dos.get_attributes("C:\\NONE", attributes), dos_error::file_not_found);
  EXPECT_EQ(dos.set_attributes("C:\\NONE", 0), dos_error::file_not_found);
}

TEST_F(DosSearch, WildcardsAsOnDos) {
  Dos& dos = drives.dos();
  struct Case {
    std::string pattern;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"C:\\*.*", {"AUTOEXEC.BAT", "CONFIG.V62", "README", "ZOLT_APL.CFG", "ZOLT_SYS.CFG", "a.b.c", "日本語.TXT"}},
      {"C:\\*.CFG", {"ZOLT_APL.CFG", "ZOLT_SYS.CFG"}},
      {"c:\\zolt_???.cfg", {"ZOLT_APL.CFG", "ZOLT_SYS.CFG"}},
      {"C:\\ZOLT_S*.*", {"ZOLT_SYS.CFG"}},
      {"C:\\Z*X.CFG", {"ZOLT_APL.CFG", "ZOLT_SYS.CFG"}},  // "*" takes the rest of the name
      {"C:\\*", {"README"}},                              // no extension
      {"C:\\READ??", {"README"}},
      {"C:\\READM??", {"README"}},                        // "?" also matches nothing at the end
      {"C:\\?ONFIG.*", {"CONFIG.V62"}},
      {"C:\\A.B.*", {"a.b.c"}},
      {"C:\\*.C", {"a.b.c"}},
      {"C:\\日本?.*", {"日本語.TXT"}},                   // "?" takes a double-byte character
      {"C:\\ZOLT_SYS.CFG", {"ZOLT_SYS.CFG"}},
      {"\\DOS\\*.EXE", {"FORMAT.EXE"}},
      {"DOS\\*.*", {"FORMAT.EXE"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(all_names(dos, c.pattern, 0), c.names) << sjis::to_utf8(c.pattern);
  }
  DirSearch search;
  FindEntry found;
  EXPECT_EQ(dos.find_first("C:\\ZOLT_SYS.CFG", 0, search, found), 0);
  EXPECT_EQ(found.size, 5u);
  EXPECT_EQ(found.attributes, 0);
  EXPECT_EQ(dos.find_next(search, found), dos_error::no_more_files);
  EXPECT_EQ(dos.find_next(search, found), dos_error::no_more_files);
  EXPECT_EQ(dos.find_first("C:\\*.XYZ", 0xFF, search, found), dos_error::file_not_found);
  EXPECT_EQ(dos.find_first("C:\\NONE\\*.*", 0xFF, search, found), dos_error::path_not_found);
  EXPECT_EQ(dos.find_first("C:\\README\\*.*", 0xFF, search, found), dos_error::path_not_found);
  EXPECT_EQ(dos.find_first("Q:\\*.*", 0xFF, search, found), dos_error::invalid_drive);
  EXPECT_EQ(dos.find_first("A:\\*.*", 0xFF, search, found), dos_error::not_ready);
  EXPECT_EQ(dos.find_first("C:\\*.*", dos_attr::volume, search, found), dos_error::file_not_found);
  DirSearch never_started;
  EXPECT_EQ(dos.find_next(never_started, found), dos_error::no_more_files);
}

TEST_F(DosSearch, MaskDecidesHiddenSystemAndFolders) {
  if (!xattrs()) GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
  drives.write("C/IO.SYS", "x");
  drives.write("C/HID.TXT", "x");
  drives.write("C/RO.TXT", "x");
  Dos& dos = drives.dos();
  ASSERT_EQ(dos.set_attributes("C:\\IO.SYS", dos_attr::hidden | dos_attr::system), 0);
  ASSERT_EQ(dos.set_attributes("C:\\HID.TXT", dos_attr::hidden), 0);
  ASSERT_EQ(dos.set_attributes("C:\\RO.TXT", dos_attr::read_only | dos_attr::archive), 0);
  struct Case {
    std::uint8_t mask;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {0, {"RO.TXT"}},                              // read-only and archive are ordinary
      {dos_attr::hidden, {"HID.TXT", "RO.TXT"}},
      {dos_attr::system, {"RO.TXT"}},
      {dos_attr::hidden | dos_attr::system, {"HID.TXT", "IO.SYS", "RO.TXT"}},
      {dos_attr::directory, {"DOS", "EMPTY", "RO.TXT"}},
      {dos_attr::all, {"DOS", "EMPTY", "HID.TXT", "IO.SYS", "RO.TXT"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> names = all_names(dos, "C:\\*.*", c.mask);
    std::erase_if(names, [](const std::string& n) {
      return n != "DOS" && n != "EMPTY" && n != "HID.TXT" && n != "IO.SYS" && n != "RO.TXT";
    });
    EXPECT_EQ(names, c.names) << int(c.mask);
  }
  DirSearch search;
  FindEntry found;
  ASSERT_EQ(dos.find_first("C:\\IO.SYS", dos_attr::all, search, found), 0);
  EXPECT_EQ(found.attributes, dos_attr::hidden | dos_attr::system);
}

TEST_F(DosSearch, DotEntriesBelowTheRootOnly) {
  Dos& dos = drives.dos();
  EXPECT_EQ(all_names(dos, "C:\\*.*", dos_attr::directory), (std::vector<std::string>{
      "AUTOEXEC.BAT", "CONFIG.V62", "DOS", "EMPTY", "README", "ZOLT_APL.CFG", "ZOLT_SYS.CFG", "a.b.c",
      "日本語.TXT"}));
  EXPECT_EQ(all_names(dos, "C:\\EMPTY\\*.*", dos_attr::all), (std::vector<std::string>{".", ".."}));
  EXPECT_EQ(all_names(dos, "C:\\EMPTY\\*.*", 0), std::vector<std::string>{});
  EXPECT_EQ(all_names(dos, "C:\\DOS\\*.*", dos_attr::all), (std::vector<std::string>{".", "..", "FORMAT.EXE"}));
  DirSearch search;
  FindEntry found;
  ASSERT_EQ(dos.find_first("C:\\DOS\\*.*", dos_attr::directory, search, found), 0);
  EXPECT_EQ(found.name, ".");
  EXPECT_EQ(found.attributes, dos_attr::directory);
}

TEST_F(DosSearch, NestedSearchesKeepTheirOwnPlace) {
  drives.write("C/DOS/SYS.COM", "x");
  Dos& dos = drives.dos();
  DirSearch outer, inner;
  FindEntry a, b;
  ASSERT_EQ(dos.find_first("C:\\*.CFG", 0, outer, a), 0);
  EXPECT_EQ(a.name, "ZOLT_APL.CFG");
  ASSERT_EQ(dos.find_first("C:\\DOS\\*.*", 0, inner, b), 0);
  EXPECT_EQ(b.name, "FORMAT.EXE");
  ASSERT_EQ(dos.find_next(outer, a), 0);
  EXPECT_EQ(a.name, "ZOLT_SYS.CFG");
  ASSERT_EQ(dos.find_next(inner, b), 0);
  EXPECT_EQ(b.name, "SYS.COM");
  EXPECT_EQ(dos.find_next(outer, a), dos_error::no_more_files);
  EXPECT_EQ(dos.find_next(inner, b), dos_error::no_more_files);

  // A search moved elsewhere goes on where it was.
  DirSearch first;
  ASSERT_EQ(dos.find_first("C:\\ZOLT_*.CFG", 0, first, a), 0);
  DirSearch moved = std::move(first);
  ASSERT_EQ(dos.find_next(moved, a), 0);
  EXPECT_EQ(a.name, "ZOLT_SYS.CFG");
}

// A search below an entry of another goes on from that entry's own host
// folder: it finds what find_first of the whole path finds, also for
// folders whose names differ only in case (where the path alone would name
// the exact match), and it keeps the limits of a written-out path.
TEST_F(DosSearch, ASearchBelowAFoundFolderListsThatFolder) {
  drives.write("C/games/low.txt", "x");
  drives.write("C/GAMES/UP.TXT", "x");
  drives.write(utf8(u8"C/表/中.TXT"), "x");
  Dos& dos = drives.dos();
  const auto below = [&](const std::string& folder_name) {
    std::vector<std::string> names;
    DirSearch outer;
    FindEntry a;
    for (int r = dos.find_first("C:\\*.*", dos_attr::all, outer, a); r == 0; r = dos.find_next(outer, a)) {
      if (a.name != folder_name) continue;
      DirSearch inner;
      FindEntry b;
      for (int q = dos.find_first_in(outer, "*.*", 0, inner, b); q == 0; q = dos.find_next(inner, b)) {
        names.push_back(b.name);
      }
    }
    return names;
  };
  EXPECT_EQ(below("games"), std::vector<std::string>{"low.txt"});
  EXPECT_EQ(below("GAMES"), std::vector<std::string>{"UP.TXT"});
  EXPECT_EQ(below("DOS"), all_names(dos, "C:\\DOS\\*.*", 0));
  EXPECT_EQ(below("表"), std::vector<std::string>{"中.TXT"});   // its last byte 5Ch is no separator

  // Not below a file, nor before the first find.
  DirSearch outer, inner;
  FindEntry a, b;
  EXPECT_EQ(dos.find_first_in(outer, "*.*", 0, inner, b), dos_error::path_not_found);
  ASSERT_EQ(dos.find_first("C:\\README", 0, outer, a), 0);
  EXPECT_EQ(dos.find_first_in(outer, "*.*", 0, inner, b), dos_error::path_not_found);

  // Deep enough that the path with the pattern grows longer than a DOS path:
  // refused where find_first of the written-out path is refused.
  std::string deep = "C";
  for (int i = 10; i < 22; ++i) deep += "/LONGFOLDER" + std::to_string(i);
  drives.write(deep + "/X.TXT", "x");
  DirSearch level;
  ASSERT_EQ(dos.find_first("C:\\LONGFOLDER10", dos_attr::directory, level, a), 0);
  std::string path = "C:\\LONGFOLDER10";
  bool refused = false;
  for (int i = 11; i < 22 && !refused; ++i) {
    DirSearch next;
    const std::string name = "LONGFOLDER" + std::to_string(i);
    const int r = dos.find_first_in(level, name, dos_attr::directory, next, a);
    DirSearch direct;
    FindEntry c;
    EXPECT_EQ(r, dos.find_first(path + "\\" + name, dos_attr::directory, direct, c)) << path;
    refused = r != 0;
    path += "\\" + name;
    level = std::move(next);
  }
  EXPECT_TRUE(refused);
  EXPECT_GT(path.size(), DOS_PATH_MAX);
}

TEST_F(DosSearch, HostNamesDosCannotShowAreSkipped) {
  drives.write("C/SKIP/\xFF\xFE.TXT", "x");        // not UTF-8
  drives.write(utf8(u8"C/SKIP/\uD55C\uAD6D.TXT"), "x");     // no Shift-JIS form
  drives.write(utf8(u8"C/SKIP/a\u00A5b"), "x");          // would read "a\b"
  drives.write("C/SKIP/back\\slash", "x");
  drives.write(utf8(u8"C/SKIP/表示.TXT"), "x");
  std::filesystem::create_directory_symlink("/", drives.host("C/SKIP/ROOT"));
  std::filesystem::create_symlink(drives.host(utf8(u8"C/SKIP/表示.TXT")), drives.host("C/SKIP/LINK.TXT"));
  Dos& dos = drives.dos();
  EXPECT_EQ(all_names(dos, "C:\\SKIP\\*.*", dos_attr::all),
            (std::vector<std::string>{".", "..", "LINK.TXT", "表示.TXT"}));
}

// The names-only search (FOR's) decides each entry with fewer host calls:
// for every kind of entry, mask and pattern it finds exactly the names, in
// the order, and the errors of find_first and find_next.
TEST_F(DosSearch, NamesOnlyFindsWhatTheFullSearchFinds) {
  for (const char* name : {"IO.SYS", "HID.TXT", "RO.TXT", "JUNK.TXT", "SUB/IN.TXT", "SUB/HIDIN.TXT"}) {
    drives.write(std::string("C/") + name, "x");
  }
  drives.make_folder("C/HIDDIR");
  Dos& dos = drives.dos();
  if (xattrs()) {
    ASSERT_EQ(dos.set_attributes("C:\\IO.SYS", dos_attr::hidden | dos_attr::system), 0);
    ASSERT_EQ(dos.set_attributes("C:\\HID.TXT", dos_attr::hidden | dos_attr::archive), 0);
    ASSERT_EQ(dos.set_attributes("C:\\RO.TXT", dos_attr::read_only | dos_attr::archive), 0);
    ASSERT_EQ(dos.set_attributes("C:\\SUB\\HIDIN.TXT", dos_attr::system), 0);
    ASSERT_EQ(dos.set_attributes("C:\\HIDDIR", dos_attr::directory | dos_attr::hidden), 0);
    ASSERT_EQ(setxattr(drives.host("C/JUNK.TXT").c_str(), "user.DOSATTRIB", "\0\2", 2, 0), 0);
  }
  // Links: to a file, to a hidden file, to a folder (all on the drive), out
  // of the drive and nowhere; and an entry that is neither file nor folder.
  namespace fs = std::filesystem;
  fs::create_symlink(drives.host("C/README"), drives.host("C/LINK.TXT"));
  fs::create_symlink(drives.host("C/HID.TXT"), drives.host("C/HLINK.TXT"));
  fs::create_directory_symlink(drives.host("C/SUB"), drives.host("C/DLINK"));
  fs::create_directory_symlink("/", drives.host("C/OUT"));
  fs::create_symlink(drives.host("C/NOWHERE"), drives.host("C/DANGLE.TXT"));
  ASSERT_EQ(::mkfifo(drives.host("C/PIPE.TXT").c_str(), 0644), 0);

  const std::uint8_t masks[] = {0,
                                dos_attr::hidden,
                                dos_attr::system,
                                dos_attr::hidden | dos_attr::system,
                                dos_attr::directory,
                                dos_attr::directory | dos_attr::hidden,
                                dos_attr::read_only | dos_attr::archive,
                                dos_attr::all};
  const char* patterns[] = {"C:\\*.*", "C:\\*.TXT", "C:\\H*", "C:\\SUB\\*.*", "C:\\DLINK\\*.*", "C:\\IO.SYS",
                            "C:\\*.XYZ",  "C:\\NONE\\*.*", "C:\\README\\*.*", "Q:\\*.*", "A:\\*.*"};
  for (const char* pattern : patterns) {
    for (const std::uint8_t mask : masks) {
      SCOPED_TRACE(std::string(pattern) + " mask " + std::to_string(mask));
      DirSearch search;
      FindEntry found;
      const int first = dos.find_first(pattern, mask, search, found);
      std::vector<std::string> names = {"stale"};
      EXPECT_EQ(dos.find_names(pattern, mask, names), first);
      EXPECT_EQ(names, first == 0 ? all_names(dos, pattern, mask) : std::vector<std::string>{});
    }
  }
  if (xattrs()) {   // and the table above did hide them
    std::vector<std::string> names;
    ASSERT_EQ(dos.find_names("C:\\*.*", 0, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{"AUTOEXEC.BAT", "CONFIG.V62", "JUNK.TXT", "LINK.TXT",
                                               "PIPE.TXT", "README", "RO.TXT", "ZOLT_APL.CFG", "ZOLT_SYS.CFG",
                                               "a.b.c", "日本語.TXT"}));
  }
}

// A big folder whose names keep stored bits here and there: each name gets
// its own bits, in the order of the listing.
TEST_F(DosSearch, NamesOnlyInABigFolderGivesEachNameItsOwnBits) {
  if (!xattrs()) GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
  std::vector<std::string> ordinary, with_hidden;
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "F" + std::to_string(10000 + i) + ".DAT";
    const std::string path = drives.host("C/BIG/" + name);
    drives.write("C/BIG/" + name, "x");
    const char* stored = i % 7 == 3 ? "0x2" : i % 11 == 5 ? "0x4" : i % 13 == 0 ? "0x20" : nullptr;
    if (stored != nullptr) {
      ASSERT_EQ(setxattr(path.c_str(), "user.DOSATTRIB", stored, std::strlen(stored), 0), 0);
    }
    if (stored == nullptr || std::string(stored) == "0x20") ordinary.push_back(name);
    if (stored == nullptr || std::string(stored) != "0x4") with_hidden.push_back(name);
  }
  Dos& dos = drives.dos();
  std::vector<std::string> names;
  ASSERT_EQ(dos.find_names("C:\\BIG\\*.DAT", 0, names), 0);
  EXPECT_EQ(names, ordinary);
  EXPECT_EQ(names, all_names(dos, "C:\\BIG\\*.DAT", 0));
  ASSERT_EQ(dos.find_names("C:\\BIG\\*.DAT", dos_attr::hidden, names), 0);
  EXPECT_EQ(names, with_hidden);
}

// A file system that keeps no extended attributes at all (ramfs): the
// names-only search reads none, and still sees the bits of what another
// file system brings in (a file bound onto one of its names, a folder
// that another file system is mounted on). Mounting takes CAP_SYS_ADMIN:
// where the test does not have it (not root, or a root without it in a
// container) it runs again in a user and mount namespace, where it does.
TEST_F(DosSearch, NamesOnlyOnAFileSystemWithoutExtendedAttributes) {
  if (!xattrs()) GTEST_SKIP() << "the temporary file system keeps no user extended attributes";
  drives.make_folder("C/RAM");
  const std::string ram = drives.host("C/RAM");
  if (::mount("none", ram.c_str(), "ramfs", 0, nullptr) != 0) {
    const int mount_error = errno;
    ASSERT_EQ(std::getenv("ZOLT_TEST_IN_OWN_NAMESPACE"), nullptr)
        << "ramfs cannot be mounted in the test's own namespace: " << std::strerror(mount_error);
    const int status = rerun_in_own_namespace();
    if (status == -1) GTEST_SKIP() << "skipped in its own namespace (see above)";
    ASSERT_EQ(status, 0) << "the test in its own user and mount namespace failed (see above)";
    return;
  }
  std::vector<std::string> mounted = {ram};
  struct Unmount {
    std::vector<std::string>& points;
    ~Unmount() {
      for (auto it = points.rbegin(); it != points.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
    }
  } unmount{mounted};
  for (const char* name : {"A.TXT", "B.TXT", "BOUND.TXT"}) drives.write(std::string("C/RAM/") + name, "x");
  drives.make_folder("C/RAM/SUB");
  drives.write("C/HID.TXT", "hidden");
  Dos& dos = drives.dos();
  ASSERT_EQ(dos.set_attributes("C:\\HID.TXT", dos_attr::hidden), 0);
  ASSERT_EQ(::mount(drives.host("C/HID.TXT").c_str(), drives.host("C/RAM/BOUND.TXT").c_str(), nullptr, MS_BIND, nullptr), 0);
  mounted.push_back(drives.host("C/RAM/BOUND.TXT"));
  bool hidden_folder = false;
  if (::mount("none", drives.host("C/RAM/SUB").c_str(), "tmpfs", 0, "size=64k") == 0) {
    mounted.push_back(drives.host("C/RAM/SUB"));
    hidden_folder = setxattr(drives.host("C/RAM/SUB").c_str(), "user.DOSATTRIB", "0x12", 4, 0) == 0;
  }
  for (const std::uint8_t mask : {std::uint8_t{0}, dos_attr::hidden, dos_attr::directory,
                                  static_cast<std::uint8_t>(dos_attr::directory | dos_attr::hidden)}) {
    SCOPED_TRACE("mask " + std::to_string(mask));
    std::vector<std::string> names;
    ASSERT_EQ(dos.find_names("C:\\RAM\\*.*", mask, names), 0);
    EXPECT_EQ(names, all_names(dos, "C:\\RAM\\*.*", mask));
  }
  std::vector<std::string> names;
  ASSERT_EQ(dos.find_names("C:\\RAM\\*.*", 0, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  if (hidden_folder) {
    ASSERT_EQ(dos.find_names("C:\\RAM\\*.*", dos_attr::directory, names), 0);
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "A.TXT", "B.TXT"}));
  }
}

// A folder that can be entered but not listed (mode 300) is not an empty
// folder: its search is refused, and a name in it that is not spelt exactly
// cannot be resolved (it may exist). Checked as an unprivileged user in a
// child process, since root lists every folder.
TEST_F(DosSearch, AFolderThatCannotBeListedRefusesTheSearch) {
  drives.write("C/LOCKED/ZOLT_SYS.CFG", "x");
  ::chmod(drives.folder('C').c_str(), 0755);
  ::chmod(drives.root().c_str(), 0755);
  ::chmod(drives.host("C/LOCKED").c_str(), 0300);
  const DriveMap map = drives.drive_map();
  EXPECT_EXIT(
      {
        if (::geteuid() == 0) {
          const passwd* nobody = ::getpwnam("nobody");
          if (nobody == nullptr || ::chown(drives.host("C/LOCKED").c_str(), nobody->pw_uid, nobody->pw_gid) != 0 ||
              ::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) {
            ::_exit(10);
          }
        }
        if (::chdir(drives.folder('C').c_str()) != 0) ::_exit(11);
        Dos dos(map);
        DirSearch search;
        FindEntry found;
        if (dos.find_first("C:\\LOCKED\\ZOLT_SYS.CFG", dos_attr::all, search, found) != dos_error::access_denied) {
          ::_exit(1);
        }
        if (dos.find_first("C:\\LOCKED\\*.*", dos_attr::all, search, found) != dos_error::access_denied) ::_exit(2);
        int error = 0;
        if (dos.resolve("C:\\LOCKED\\zolt_sys.cfg", &error) || error != dos_error::access_denied) ::_exit(3);
        if (!dos.resolve("C:\\LOCKED\\ZOLT_SYS.CFG")) ::_exit(4);   // the exact name still reaches it
        if (dos.find_first("C:\\EMPTY\\*.TXT", dos_attr::all, search, found) != dos_error::file_not_found) ::_exit(5);
        ::_exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace zolt
