// The differential oracle: DOSBox's own shell runs the same batch files as
// our COMMAND, on the same files, and the folders they leave (names, bytes,
// read-only and folder attributes) and the text they write are compared.
//
// DOSBox words some messages otherwise ("   1 File(s) copied." for
// "        1 file(s) copied"): each case names the rewordings it needs, and
// they are applied to DOSBox's text only (WORDINGS below; the README lists
// them). Where DOSBox does something else than DOS does, the case names the
// difference the README lists as a chosen one, and says exactly what ours
// writes and leaves; the test then also checks that DOSBox still differs, so
// that a difference named in the README is a real one.
//
// DOSBox runs without a display, under a file-size limit (DOSBox 0.74's
// COPY NUL X never ends), and as the unprivileged user nobody when the
// tests run as root, so that read-only files are what they are for a user.
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

namespace fs = std::filesystem;

struct Setup {
  std::string path;        // UTF-8, relative to drive C; a folder when it ends in "/"
  std::string bytes = {};
  bool read_only = false;
};

struct DiffCase {
  const char* name;
  std::vector<Setup> files;
  std::vector<std::string> batch;     // after "@ECHO OFF" (Shift-JIS: the build's literals are)
  std::string input = {};             // the batch's standard input
  std::vector<const char*> wording = {};
  // A chosen difference (its name, as the README gives it), with what ours
  // writes and, unless folders_agree, leaves.
  const char* difference = nullptr;
  std::string ours_text = {};
  bool folders_agree = true;
  std::string ours_folder = {};
};

// DOSBox's wording, line by line, as DOS words it.
struct Wording {
  const char* name;
  const char* pattern;
  const char* replacement;
};
const Wording WORDINGS[] = {
    {"copied", R"(^\s*(\d+) File\(s\) copied\.$)", "        $1 file(s) copied"},
    {"listing", R"(^ (\S.*)$)", "$1"},
    // DOSBox names the file of a plain copy too; DOS names files only when
    // wildcards or "+" give them.
    {"plain-copy", R"(^ (\S.*)$)", ""},
    {"copy-not-found", R"(^File (.*) not found\.$)", "File not found - $1\n        0 file(s) copied"},
    {"not-found", R"(^File (.*) not found\.$)", "File not found - $1"},
    {"echo-state", R"(^ECHO is (on|off)\.$)", "ECHO is $1"},
    {"md", R"(^Unable to make: .*\.$)", "Unable to create directory"},
    {"rd", R"(^Unable to remove: .*\.$)", "Invalid path, not directory,\nor directory not empty"},
    {"del", R"(^Unable to delete: .*\.$)", "File not found"},
    {"copy-failure", R"(^Copy failure : .*\.$)", "Access denied"},
    {"choice", R"(^(.*) \[(.*)\]\?(.)(.*)$)", "$1[$2]?$3\n$4"},
};

std::string lf_text(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
}

std::string reworded(const std::string& text, const std::vector<const char*>& names) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    for (const char* name : names) {
      for (const Wording& w : WORDINGS) {
        if (std::string(w.name) != name) continue;
        const std::regex re(w.pattern);
        if (std::regex_match(line, re)) {
          line = std::regex_replace(line, re, w.replacement);
          break;
        }
      }
    }
    // A rewording may leave an empty last line ("choice" with nothing
    // after), or take the line away.
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const bool dropped = line.empty() && pos < end;
    if (!dropped) {
      out += line;
      if (end < text.size()) out += '\n';
    }
    pos = end + 1;
  }
  return out;
}

std::string escaped(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

// The folder as one text: each entry a line, "NAME/" for a folder, else
// "NAME BYTES" with " R" for read-only; names in UTF-8 (sjis_names: the host
// holds them in Shift-JIS, as for DOSBox).
std::string snapshot(const std::string& root, bool sjis_names) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    std::string relative = fs::relative(it->path(), root).string();
    if (sjis_names) relative = sjis::to_utf8(relative);
    struct stat st {};
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      lines.push_back(relative + "/" + ((st.st_mode & S_IWUSR) ? "" : " R"));
      continue;
    }
    std::ifstream in(it->path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    lines.push_back(relative + " " + escaped(bytes) + ((st.st_mode & S_IWUSR) ? "" : " R"));
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

bool as_root() { return ::geteuid() == 0; }

void hand_to_nobody(const std::string& root) {
  const passwd* nobody = ::getpwnam("nobody");
  const group* nogroup = ::getgrnam("nogroup");
  if (nobody == nullptr || nogroup == nullptr) return;
  ::chown(root.c_str(), nobody->pw_uid, nogroup->gr_gid);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    ::lchown(it->path().c_str(), nobody->pw_uid, nogroup->gr_gid);
  }
}

// Lays out the case's files under folder; host names in Shift-JIS when
// sjis_names.
void lay_out(const std::string& folder, const std::vector<Setup>& files, bool sjis_names) {
  fs::create_directories(folder);
  for (const Setup& f : files) {
    const std::string name = sjis_names ? sjis::from_utf8(f.path).value_or(f.path) : f.path;
    const std::string host = folder + "/" + name;
    if (!name.empty() && name.back() == '/') {
      fs::create_directories(host);
      continue;
    }
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << f.bytes;
    if (f.read_only) ::chmod(host.c_str(), 0444);
  }
}

std::string batch_text(const DiffCase& c) {
  std::string text = "@ECHO OFF\r\n";
  for (const std::string& line : c.batch) text += line + "\r\n";
  return text;
}

// What DOSBox's shell makes of the case: its text and its folder.
std::pair<std::string, std::string> run_dosbox(const DiffCase& c, const TempTree& tree) {
  lay_out(tree.path("c"), c.files, true);
  tree.write("o/T.BAT", batch_text(c));
  tree.write("o/SUB.BAT", "@ECHO sub %1\r\n");
  tree.write("o/IN.TXT", c.input);
  tree.mkdir("home");
  tree.write("dosbox.conf", "[sdl]\nfullscreen=false\n[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n"
                            "[autoexec]\n@ECHO OFF\nMOUNT C \"" + tree.path("c") + "\"\nMOUNT D \"" +
                                tree.path("o") + "\"\nC:\nCOMMAND /C D:\\T.BAT < D:\\IN.TXT > D:\\OUT.TXT\nEXIT\n");
  std::vector<std::string> args = {"--fsize=16777216"};
  if (as_root()) {
    ::chmod(tree.root.c_str(), 0755);
    hand_to_nobody(tree.root);
    args.insert(args.end(), {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  }
  args.insert(args.end(), {"/usr/bin/dosbox", "-conf", tree.path("dosbox.conf")});
  const Outcome run = run_process("/usr/bin/prlimit", args,
                                  {{"HOME", tree.path("home")}, {"SDL_VIDEODRIVER", "dummy"},
                                   {"SDL_AUDIODRIVER", "dummy"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}},
                                  tree.root, "", 60);
  EXPECT_NE(run.status, -2) << "DOSBox did not end";
  return {reworded(lf_text(tree.read("o/OUT.TXT")), c.wording), snapshot(tree.path("c"), true)};
}

std::pair<std::string, std::string> run_ours(const DiffCase& c, ToolDrives& drives) {
  lay_out(drives.tree.path("c"), c.files, false);
  drives.tree.write("o/T.BAT", batch_text(c));
  drives.tree.write("o/SUB.BAT", "@ECHO sub %1\r\n");
  drives.extra = {{"ZOLT_DRIVES", "C=" + drives.tree.path("c") + ";D=" + drives.tree.path("o")},
                  {"HOME", drives.tree.path("c")}};
  const Outcome run = drives.command("D:\\T.BAT", c.input);
  EXPECT_EQ(run.err, "");
  return {lf_text(run.out), snapshot(drives.tree.path("c"), false)};
}

const std::string HELLO = "hello\r\n";

const std::vector<DiffCase>& cases() {
  static const std::vector<DiffCase> table = {
      // -- where DOSBox's shell does what DOS does -------------------------
      // (DOSBox's output after a line redirected to NUL goes to its screen,
      // not to the batch's own redirection: such a line comes last.)
      {"CopyOneFile", {{"A.TXT", HELLO}}, {"COPY A.TXT B.TXT", "TYPE B.TXT"}, "", {"copied", "plain-copy"}},
      {"CopyOverAFileInABatchWithoutAsking", {{"A.TXT", HELLO}, {"B.TXT", "old\r\n"}},
       {"COPY A.TXT B.TXT", "TYPE B.TXT"}, "", {"copied", "plain-copy"}},
      {"CopyWildcardsIntoAFolder", {{"A.TXT", HELLO}, {"B.TXT", "bb\r\n"}, {"C.DAT", "c"}, {"SAVE/"}},
       {"COPY C*.DAT SAVE", "COPY *.TXT SAVE >NUL"}, "", {"copied", "listing"}},
      {"CopyWildcardsThatMatchNothing", {{"A.TXT", HELLO}, {"SAVE/"}}, {"COPY *.QQQ SAVE", "ECHO after"}, "",
       {"copy-not-found"}},
      {"CopyJoinedInBinary", {{"A.TXT", HELLO}, {"B.TXT", "b\x1a" "b"}}, {"COPY /B A.TXT+B.TXT C.TXT"}, "",
       {"copied", "listing"}},
      {"CopyOntoAReadOnlyFile", {{"A.TXT", HELLO}, {"RO.TXT", "keep\r\n", true}}, {"COPY A.TXT RO.TXT"}, "",
       {"copied", "copy-failure"}},
      {"CopyAMissingFile", {{"A.TXT", HELLO}}, {"COPY NONE.TXT X.TXT"}, "", {"copy-not-found"}},
      {"DelWildcards", {{"A.TXT", HELLO}, {"B.TXT", "bb"}, {"C.DAT", "c"}}, {"DEL *.TXT", "DEL C.DAT"}},
      {"DelAMissingFile", {{"A.TXT", HELLO}}, {"DEL NONE.TXT"}, "", {"del"}},
      {"RenOneFile", {{"A.TXT", HELLO}}, {"REN A.TXT C.TXT", "TYPE C.TXT"}},
      {"MdAndRd", {{"A.TXT", HELLO}},
       {"MD SUB", "IF EXIST SUB\\NUL ECHO made", "MD SUB\\DEEPER", "RD SUB\\DEEPER", "MD KEEP",
        "IF NOT EXIST SUB\\DEEPER\\NUL ECHO gone"}},
      {"MdOfAnExistingFolder", {{"SAVE/"}}, {"MD SAVE"}, "", {"md"}},
      {"RdOfAFolderThatIsNotEmptyOrMissing", {{"SAVE/A.TXT", HELLO}}, {"RD SAVE", "RD NONE"}, "", {"rd"}},
      {"EchoForms", {}, {"ECHO.", "ECHO", "ECHO  two  blanks", "ECHO OFF", "ECHO"}, "", {"echo-state"}},
      {"TypeAndAMissingFile", {{"A.TXT", HELLO}}, {"TYPE A.TXT", "TYPE NONE.TXT"}, "", {"not-found"}},
      {"ChoiceWithRedirectedKeys", {},
       {"CHOICE /C:YNQ Go", "IF ERRORLEVEL 3 ECHO three", "IF ERRORLEVEL 2 ECHO two", "IF ERRORLEVEL 1 ECHO one"},
       "n", {"choice"}},

      // -- chosen differences (the README names each) -----------------------
      {"CopyOntoItself", {{"A.TXT", HELLO}}, {"COPY A.TXT A.TXT"}, "", {}, "COPY onto itself",
       "File cannot be copied onto itself\n        0 file(s) copied\n", false, "A.TXT hello\\r\\n\n"},
      {"CopyJoinedAsTextByDefault", {{"A.TXT", HELLO}, {"Z.TXT", "a\x1a" "b"}}, {"COPY A.TXT+Z.TXT C.TXT"}, "", {},
       "COPY joins text", "A.TXT\nZ.TXT\n        1 file(s) copied\n", false,
       "A.TXT hello\\r\\n\nC.TXT hello\\r\\na\\x1a\nZ.TXT a\\x1ab\n"},
      {"CopyWildcardsIntoOneFile", {{"A.TXT", "a"}, {"B.TXT", "b"}}, {"COPY *.TXT ALL.DAT", "TYPE ALL.DAT"},
       "", {}, "COPY joins text", "A.TXT\nB.TXT\n        1 file(s) copied\nab", false, "A.TXT a\nALL.DAT ab\\x1a\nB.TXT b\n"},
      {"DelAllAnsweredNo", {{"A.TXT", HELLO}, {"B.DAT", "b"}}, {"DEL *.*", "ECHO after"}, "N\r\n", {},
       "DEL *.* asks",
       "All files in directory will be deleted!\nAre you sure (Y/N)?N\nafter\n", false,
       "A.TXT hello\\r\\n\nB.DAT b\n"},
      {"DelAllAnsweredYes", {{"A.TXT", HELLO}, {"B.DAT", "b"}}, {"DEL *.*", "ECHO after"}, "y\r\n", {},
       "DEL *.* asks", "All files in directory will be deleted!\nAre you sure (Y/N)?y\nafter\n"},
      {"DelOfAReadOnlyFile", {{"RO.TXT", "keep", true}}, {"DEL RO.TXT"}, "", {}, "read-only files",
       "Access denied\n", false, "RO.TXT keep R\n"},
      {"RenOntoAnExistingName", {{"A.TXT", "a"}, {"B.TXT", "b"}}, {"REN A.TXT B.TXT"}, "", {},
       "REN onto an existing name", "Duplicate file name or file not found\n"},
      {"RenWithWildcards", {{"A.TXT", "a"}, {"B.TXT", "b"}, {"C.DAT", "c"}}, {"REN *.TXT *.BAK"}, "", {},
       "REN with wildcards", "", false, "A.BAK a\nB.BAK b\nC.DAT c\n"},
      {"RenIntoAnotherFolder", {{"A.TXT", "a"}, {"SAVE/"}}, {"REN A.TXT SAVE\\B.TXT"}, "", {},
       "REN into another folder", "Invalid parameter - SAVE\\B.TXT\n", false, "A.TXT a\nSAVE/\n"},
      {"ForOverWildcards", {{"A.TXT", "a"}, {"B.TXT", "b"}, {"SUB/C.TXT", "c"}},
       {"FOR %%F IN (*.TXT SUB\\*.TXT x) DO ECHO [%%F]"}, "", {}, "FOR",
       "[A.TXT]\n[B.TXT]\n[SUB\\C.TXT]\n[x]\n"},
      {"ForOverAnEmptySet", {{"A.TXT", "a"}}, {"FOR %%F IN (*.QQQ) DO ECHO never %%F", "FOR %%F IN () DO ECHO never",
                                               "ECHO after"},
       "", {}, "FOR", "after\n"},
      {"ForCallsABatchFile", {}, {"FOR %%F IN (one two) DO CALL D:\\SUB.BAT %%F", "ECHO back"}, "", {}, "FOR",
       "sub one\nsub two\nback\n"},
      {"JapaneseNames", {{u8s(u8"日本.TXT"), "jp\r\n"}},
       {"COPY 日本.TXT 資料.TXT >NUL", "REN 資料.TXT 表.TXT", "TYPE 表.TXT", "MD 表示", "COPY 表.TXT 表示 >NUL",
        "DEL 表.TXT"},
       "", {}, "Japanese names", "jp\n", false, u8s(u8"日本.TXT jp\\r\\n\n表示/\n表示/表.TXT jp\\r\\n\n")},
      {"VerSaysDos5", {}, {"VER"}, "", {}, "VER", "\nMS-DOS Version 5.00\n"},
  };
  return table;
}

class DosboxDifferential : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DosboxDifferential, OursAgreesWithDosboxOrDiffersAsTheReadmeSays) {
  if (::access("/usr/bin/dosbox", X_OK) != 0) GTEST_SKIP() << "dosbox is not installed (scripts/deps.sh)";
  const DiffCase& c = cases()[GetParam()];
  TempTree dosbox_tree;
  ToolDrives ours_drives;
  const auto [dosbox_text, dosbox_folder] = run_dosbox(c, dosbox_tree);
  const auto [ours_text, ours_folder] = run_ours(c, ours_drives);
  if (c.difference == nullptr) {
    EXPECT_EQ(ours_text, dosbox_text);
    EXPECT_EQ(ours_folder, dosbox_folder);
    return;
  }
  SCOPED_TRACE(std::string("chosen difference: ") + c.difference);
  EXPECT_EQ(ours_text, c.ours_text);
  if (c.folders_agree) {
    EXPECT_EQ(ours_folder, dosbox_folder);
  } else {
    EXPECT_EQ(ours_folder, c.ours_folder);
  }
  EXPECT_TRUE(ours_text != dosbox_text || ours_folder != dosbox_folder)
      << "DOSBox now does what ours does: the difference is gone from the README's list?\n"
      << dosbox_text << dosbox_folder;
}

INSTANTIATE_TEST_SUITE_P(Batches, DosboxDifferential, ::testing::Range<std::size_t>(0, cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::string(cases()[info.param].name);
                         });

}  // namespace
}  // namespace zolt::test
