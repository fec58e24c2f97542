// The host tool zolt, run as a program on the tools' test drives: export
// and import give the same bytes back (the demo, a table of edge cases, and
// a property test over random tables and settings written by the menu),
// import writes both files or neither, and the program's messages, options
// and status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "menu/model/dialog_rules.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_fixture.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt::test {
namespace {

TEST_F(ZoltTool, DemoRoundTripsToTheSameBytes) {
  const Outcome made = run_process(bin_program("make_demo"), {drives.tree.path("demo")}, {}, drives.tree.path("."));
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* name : {"ZOLT_SYS.CFG", "ZOLT_APL.CFG"}) {
    drives.tree.write(std::string("c/ZOLT/") + name, drives.tree.read(std::string("demo/c/ZOLT/") + name));
  }
  expect_round_trip();
  const Outcome shown = zolt({"export", "C:\\ZOLT"});
  EXPECT_NE(shown.out.find(u8s(u8"name = '日付と時刻を表示する'")), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("devices = [1, 2]"), std::string::npos);
  EXPECT_NE(shown.out.find("# The files as the menu loads them"), std::string::npos);
}

// Every launch kind, every field at its full width, the Shift-JIS characters
// whose second byte is 5Ch or that CP932 gives two codes, devices 1 and 16,
// and control characters anywhere (a line feed first in a field, which a
// multi-line TOML string would drop).
TEST_F(ZoltTool, EdgeTableRoundTripsToTheSameBytes) {
  DataTables data = menu_tables();
  Settings& s = data.settings;
  s.workEditor = "C:\\TOOLS\\X表示ソフト能力予定十";   // 30 bytes, 5Ch second bytes
  s.configEditor = "vi\t-R";
  s.externalSaver = "saver\r";                      // a carriage return at the end of a line
  s.saverMinutes = -1;                              // never, as the dialog stores it
  s.otherSystemExtension = "V62";
  s.externalCommands[9] = "quote \" and ' and \\ and \x1b";
  s.timedLaunch = "23:5900";
  s.deviceNames[0] = "マウス";
  s.deviceNames[15] = "ソソソソソソソソソソソソソ";      // 26 bytes
  s.definedDevices = 0x8001;
  s.selectionColour = 15;
  s.monochrome = 1;
  data.table[1] = record(1, "表表表表表表表表表表表表表表表表", "ソフト種類能力表示予定十ソソ",
                         "C:\\GAMES\\X示表示表示表示表示表", "ZOL", 'Z');
  data.table[2] = record(2, "\nbatch", "\n", "C:\\APPS\\BAT", "BT1", 'A', 0x8001);
  data.table[3] = record(3, "――　ダミー　――", "～∥－￢", "", "", ' ');
  data.table[9] = record(9, "kind 9, a ZOL launch", "'\"\\", "C:\\NINE", "NIN", ' ');
  data.table[50] = record(5, "  other system　", "\x7f\x1b[2J", "D:\\WORK\\", "V62", ' ');
  // Bytes that UTF-8 cannot carry exactly: an NEC-selected IBM character
  // (EDh 40h), a lone lead byte at the end, a NUL and a control character.
  data.table[100] = record(2, "", "", "C:\\X", "ABC", 'B');
  put_bytes(data.table[100].name, 32, std::string("\xED\x40 A\x00\x01", 6) + "\x83");
  put_bytes(data.table[100].category, 26, "12345678901234567890123456");
  write_tables(data);
  expect_round_trip();

  const Outcome shown = zolt({"export", "C:\\ZOLT"});
  EXPECT_NE(shown.out.find("name = { bytes = 'ED 40 20 41 00 01 83' }"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("name = \"\\nbatch\""), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("category = \"\\u007F\\u001B[2J\""), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("devices = [1, 16]"), std::string::npos);
  EXPECT_NE(shown.out.find(u8s(u8"directory = 'C:\\GAMES\\X示表示表示表示表示表'")), std::string::npos);
}

// Random tables and settings as the menu writes them: every value made the
// way the registration and the settings dialogs take typed text
// (dialog_rules), or the way the menu's load keeps bytes from an older file,
// written with the menu's own encoding; export, then import into a fresh
// folder, gives both files back byte for byte. In this process (the same
// commands as the program runs), for the number of cases.
class RandomMenuData {
 public:
  explicit RandomMenuData(unsigned seed) : rng_(seed) {}

  DataTables make() {
    DataTables data;
    Settings& s = data.settings;
    s.workEditor = setting_text(typed(30));
    if (work_editor_refused(s.workEditor)) s.workEditor = "VZ";
    s.configEditor = setting_text(typed(30));
    s.filer = setting_text(typed(30));
    s.externalSaver = setting_text(typed(30));
    s.saverMinutes = static_cast<int>(pick(65536)) - 32768;
    s.otherSystemExtension = other_system_extension("TMP", typed(3)).value;
    for (std::string& c : s.externalCommands) c = setting_text(typed(30));
    s.timedLaunch = digits(2) + ":" + digits(4);
    for (int d = 0; d < 16; ++d) {
      std::string& name = s.deviceNames[static_cast<std::size_t>(d)];
      name = device_name(typed(26));
      if (device_slot_defined(name, true) && pick(2) == 0) s.definedDevices |= 1 << d;
    }
    s.fastBootParameters = setting_text(typed(30));
    s.selectionColour = selection_colour_of(static_cast<int>(pick(100)) - 50);
    s.monochrome = static_cast<int>(pick(2));

    std::string letters(26, '0');
    for (int n = 1; n <= APP_COUNT; ++n) {
      if (pick(3) == 0) continue;   // an empty entry
      static const int KINDS[] = {1, 2, 3, 5, 1, 2, 3, 5, 9, 13};
      AppRecord r;
      r.launch_kind = static_cast<std::int16_t>(KINDS[pick(10)]);
      std::string name = registered_name(pick(4) == 0 ? raw(32) : typed(32));
      if (name.empty()) name = "N" + std::to_string(n);
      set_field(r.name, sizeof r.name, name);
      set_field(r.category, sizeof r.category, registered_category(pick(4) == 0 ? raw(26) : typed(26)));
      if (r.launch_class() != 3) {
        TakenValue dir = registered_directory(std::string(1, static_cast<char>('C' + pick(2))) + ":\\" + folder_name());
        set_field(r.directory, sizeof r.directory, dir.refused ? "C:\\APP" : dir.value);
        TakenValue ext = registered_extension("TMP", typed(3));
        set_field(r.extension, sizeof r.extension, ext.refused || ext.value.empty() ? "X" + digits(2) : ext.value);
        const TakenValue letter = registered_shortcut(std::string(1, static_cast<char>('A' + pick(30))), letters);
        if (!letter.refused && !letter.value.empty()) {
          r.shortcut = letter.value[0];
          letters[static_cast<std::size_t>(r.shortcut - 'A')] = '1';
        }
        if (r.launch_class() == 2) r.device_selection = static_cast<std::uint16_t>(pick(65536) & s.definedDevices);
      }
      data.table[static_cast<std::size_t>(n)] = r;
    }
    return data;
  }

 private:
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }

  // Text as typed into a field of width bytes: ASCII, blanks, full-width
  // blanks and Shift-JIS characters (some of which UTF-8 cannot carry).
  std::string typed(std::size_t width) {
    static const std::vector<std::string> PIECES = {
        "a", "Z", "0", " ", " ", "$$A", "'", "\"", "\\", "\t", "\x81\x40", "\x95\x5c",
        "\x83\x5c", "\x82\xa0", "\xed\x40", "\x87\x40", "\x88\x9f", "-", "*", ".", "\xb1"};
    std::string out;
    const std::size_t length = pick(width + 1);
    while (out.size() < length) {
      const std::string& piece = PIECES[pick(PIECES.size())];
      if (out.size() + piece.size() > width) break;
      out += piece;
    }
    return out;
  }
  // Bytes of an older file, which the load keeps as they are: control
  // characters (a line feed first), lone lead bytes, anything.
  std::string raw(std::size_t width) {
    std::string out;
    if (pick(2) == 0) out = "\n";
    const std::size_t length = pick(width + 1);
    while (out.size() < length) out.push_back(static_cast<char>(pick(256)));
    return out.substr(0, width);
  }
  std::string digits(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + pick(10)));
    return out;
  }
  std::string folder_name() {
    static const std::vector<std::string> PIECES = {"GAMES", "A", "\\", "\x95\x5c", "_", "1", "-"};
    std::string out;
    for (std::size_t i = pick(5); i > 0; --i) out += PIECES[pick(PIECES.size())];
    return out;
  }

  std::mt19937 rng_;
};

TEST_F(ZoltTool, RandomTablesAndSettingsWrittenByTheMenuRoundTrip) {
  constexpr int CASES = 300;
  drives.tree.mkdir("c/COPY");
  std::string error;
  std::optional<DriveMap> map = DriveMap::parse("C=" + drives.tree.path("c"), "/", error);
  ASSERT_TRUE(map) << error;
  const std::string cwd = std::filesystem::current_path().string();
  Dos dos(std::move(*map));
  RandomMenuData random(20250101);
  int failures = 0;
  for (int i = 0; i < CASES && failures < 3; ++i) {
    const DataTables data = random.make();
    write_tables(data);
    const std::string settings = encode_settings_file(data.settings);
    const std::string table = encode_table_file(data.table);
    std::ostringstream out, err;
    const std::string document = drives.tree.path("random.toml");
    ASSERT_EQ(run_zolt(dos, {"export", "-o", document, "C:\\ZOLT"}, out, err), 0) << err.str();
    const int imported = run_zolt(dos, {"import", document, "C:\\COPY"}, out, err);
    const bool same = imported == 0 && settings_file("c/COPY") == settings && table_file("c/COPY") == table;
    if (!same) {
      ++failures;
      ADD_FAILURE() << "case " << i << ": " << err.str() << "\n" << drives.tree.read("random.toml");
    }
  }
  std::filesystem::current_path(cwd);
}

TEST_F(ZoltTool, ImportOfABadDocumentWritesNothing) {
  DataTables data = menu_tables();
  data.table[5] = record(2, "five", "", "C:\\FIVE", "FIV", 'F');
  write_tables(data);
  const std::string settings = settings_file();
  const std::string table = table_file();
  std::string document = replaced(base_document(), "shortcut = 'L'", "shortcut = 'K'");
  document = replaced(document, "[entry.2]", "[entry.101]");
  drives.tree.write("bad.toml", document);
  const Outcome run = zolt({"import", drives.tree.path("bad.toml"), "C:\\ZOLT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(drives.tree.path("bad.toml") + ":" + std::to_string(line_of(document, "[entry.101]")) +
                         ":1: entry 101: entries are numbered 1 to 100"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("1 problem; nothing was written"), std::string::npos) << run.err;
  EXPECT_EQ(settings_file(), settings);
  EXPECT_EQ(table_file(), table);
}

// Both files or neither: a table file that cannot be replaced (read-only,
// which holds even for root) leaves the settings file as it was, and
// nothing beside the files.
TEST_F(ZoltTool, ImportWritesBothFilesOrNeither) {
  DataTables old = menu_tables();
  old.settings.workEditor = "OLD";
  write_tables(old);
  const std::string settings = settings_file();
  std::filesystem::permissions(drives.tree.path("c/ZOLT/ZOLT_APL.CFG"), std::filesystem::perms::owner_read);
  ASSERT_EQ(::setxattr(drives.tree.path("c/ZOLT/ZOLT_APL.CFG").c_str(), "user.DOSATTRIB", "0x1", 3, 0), 0);
  drives.tree.write("new.toml", base_document());
  const Outcome run = zolt({"import", drives.tree.path("new.toml"), "C:\\ZOLT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write C:\\ZOLT\\ZOLT_APL.CFG: the file is read-only"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
  EXPECT_EQ(settings_file(), settings);
  EXPECT_EQ(table_file(), encode_table_file(old.table));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(drives.tree.path("c/ZOLT"))) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"ZOLT_APL.CFG", "ZOLT_SYS.CFG"}));
}

TEST_F(ZoltTool, DryRunChecksAndWritesNothing) {
  write_tables(menu_tables());
  const std::string settings = settings_file();
  const std::string table = table_file();
  drives.tree.write("new.toml", base_document());
  const Outcome good = zolt({"import", "--dry-run", drives.tree.path("new.toml"), "C:\\ZOLT"});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_NE(good.out.find("is in order; it would write C:\\ZOLT\\ZOLT_SYS.CFG and C:\\ZOLT\\ZOLT_APL.CFG (2 entries)"),
            std::string::npos)
      << good.out;
  EXPECT_EQ(settings_file(), settings);
  EXPECT_EQ(table_file(), table);
  drives.tree.write("bad.toml", replaced(base_document(), "workEditor = 'VZ'", "workEditor = ' vi '"));
  const Outcome bad = zolt({"import", "--dry-run", drives.tree.path("bad.toml"), "C:\\ZOLT"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("has blanks at its ends"), std::string::npos) << bad.err;
  const Outcome nowhere = zolt({"import", "--dry-run", drives.tree.path("new.toml"), "C:\\NOWHERE"});
  EXPECT_EQ(nowhere.status, 1);
  EXPECT_NE(nowhere.err.find("the settings folder C:\\NOWHERE\\ cannot be reached (it does not exist)"),
            std::string::npos)
      << nowhere.err;
  EXPECT_EQ(settings_file(), settings);
  EXPECT_EQ(table_file(), table);
}

// What cannot be read or written is named in the program's own words.
TEST_F(ZoltTool, InputsAndOutputsThatFailAreNamed) {
  write_tables(menu_tables());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"import", "/tmp", "C:\\ZOLT"}, "zolt: cannot read /tmp: it is a folder, not a document\n"},
      {{"import", drives.tree.path("none.toml"), "C:\\ZOLT"},
       "zolt: cannot read " + drives.tree.path("none.toml") + ": there is no such file\n"},
      {{"export", "-o", "/dev/full", "C:\\ZOLT"}, "zolt: cannot write /dev/full: the disk is full\n"},
      {{"export", "-o", drives.tree.path("no/such/folder.toml"), "C:\\ZOLT"},
       "zolt: cannot write " + drives.tree.path("no/such/folder.toml") + ": the folder it would be in does not exist\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[c.args.size() - 2]);
    const Outcome run = zolt(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
  }
  // Standard output on a full disk.
  const Outcome full = run_process("/bin/sh", {"-c", "\"$0\" export 'C:\\ZOLT' > /dev/full", bin_program("zolt")},
                                   drives.env(), drives.tree.path("c"));
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "zolt: cannot write standard output: the disk is full\n");
  // A document of more than 1 MB is refused unread.
  const Outcome big = zolt({"import", "-", "C:\\ZOLT"}, std::string(3u << 20, '#'));
  EXPECT_EQ(big.status, 1);
  EXPECT_NE(big.err.find("more than the 1048576 a document of the two files can be"), std::string::npos) << big.err;
}

TEST_F(ZoltTool, UsageHelpAndVersion) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"help", "frobnicate"}}) {
    const Outcome run = zolt(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(run.err.find("usage: zolt export"), std::string::npos) << run.err;
  }
  // A command's own usage for its errors.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"import"}, {"import", "--bogus", "x"}, {"export", "-o"}, {"check", "A", "B"}, {"scan"}, {"scan", "--bogus", "C:\\"}}) {
    const Outcome run = zolt(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_NE(run.err.find("usage: zolt " + args[0]), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("zolt help " + args[0] + " tells more"), std::string::npos) << run.err;
  }
  const Outcome missing = zolt({"export", "C:\\NOWHERE"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("C:\\NOWHERE\\ZOLT_SYS.CFG does not exist"), std::string::npos) << missing.err;

  // Help and the version need no drive map.
  const std::vector<std::pair<std::string, std::string>> no_drives = {{"ZOLT_DRIVES", ""}};
  const Outcome version = run_process(bin_program("zolt"), {"--version"}, no_drives, "/");
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "zolt (ZOLT) 3.06\n");
  for (const char* command : {"export", "import", "check", "scan"}) {
    const Outcome help = run_process(bin_program("zolt"), {"help", command}, no_drives, "/");
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out.rfind(std::string("usage: zolt ") + command, 0), 0u) << help.out;
    EXPECT_EQ(run_process(bin_program("zolt"), {command, "--help"}, no_drives, "/").out, help.out);
  }
  EXPECT_NE(run_process(bin_program("zolt"), {"help", "import"}, no_drives, "/").out.find("--dry-run"), std::string::npos);
  const Outcome all = run_process(bin_program("zolt"), {"help"}, no_drives, "/");
  EXPECT_EQ(all.status, 0);
  EXPECT_NE(all.out.find("zolt --version"), std::string::npos) << all.out;
}

TEST_F(ZoltTool, ImportReadsStandardInput) {
  const Outcome run = zolt({"import", "-", "C:\\ZOLT"}, base_document());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "zolt: wrote C:\\ZOLT\\ZOLT_SYS.CFG and C:\\ZOLT\\ZOLT_APL.CFG (2 entries)\n");
  EXPECT_EQ(table_file(), encode_table_file(read_document(base_document()).data.table));
  const Outcome bad = zolt({"import", "-", "C:\\ZOLT"}, "x = 1\n");
  EXPECT_NE(bad.err.find("(standard input):1:1: unknown key \"x\""), std::string::npos) << bad.err;
}

TEST_F(ZoltTool, DefaultSettingsFolderIsTheMenus) {
  DataTables data = menu_tables();
  data.table[9] = record(3, "from ZOLT", "", "", "", ' ');
  write_tables(data);
  drives.extra = {{"ZOLT", "C:\\ZOLT"}};
  const Outcome run = zolt({"export"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("[entry.9]"), std::string::npos);
  drives.extra = {};
  write_tables(data, "c");   // the root of the current drive
  EXPECT_EQ(zolt({"export"}).status, 0);
}

// A name with an escape sequence reaches the terminal as plain text.
TEST_F(ZoltTool, MessagesCarryNoControlCharacters) {
  DataTables data = menu_tables();
  data.table[1] = record(2, "\x1b]0;title\x07\x1b[2J", "", "C:\\GONE", "GON", ' ');
  write_tables(data);
  const Outcome run = zolt({"check", "C:\\ZOLT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("entry 1 (?]0;title??[2J): directory C:\\GONE not found"), std::string::npos) << run.out;
  drives.tree.write("bad.toml", "\"\\u001b[2J\" = 1\n");
  const Outcome bad = zolt({"import", drives.tree.path("bad.toml"), "C:\\ZOLT"});
  EXPECT_NE(bad.err.find("unknown key \"?[2J\""), std::string::npos) << bad.err;
  EXPECT_EQ(bad.err.find('\x1b'), std::string::npos);
}

}  // namespace
}  // namespace zolt::test
