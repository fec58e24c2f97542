// The host tool zolt, run as a program on the tools' test drives: export
// and import (round trip to the same bytes), import refusing bad documents,
// check on broken entries, and scan on a generated tree.
#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "platform/sjis.h"
#include "tools/tools_fixture.h"
#include "tools/zolt/zolt_document.h"

namespace zolt::test {
namespace {

AppRecord record(int kind, const std::string& name, const std::string& category, const std::string& directory,
                 const std::string& extension, char shortcut, std::uint16_t devices = 0) {
  AppRecord r;
  r.launch_kind = static_cast<std::int16_t>(kind);
  set_field(r.name, sizeof r.name, name);
  set_field(r.category, sizeof r.category, category);
  set_field(r.directory, sizeof r.directory, directory);
  set_field(r.extension, sizeof r.extension, extension);
  r.shortcut = shortcut;
  r.device_selection = devices;
  return r;
}

// Raw bytes into a fixed field (for text that set_field would cut).
void put_bytes(char* field, std::size_t width, const std::string& bytes) {
  std::string padded = bytes;
  padded.resize(width, ' ');
  std::memcpy(field, padded.data(), width);
}

class ZoltTool : public ::testing::Test {
 protected:
  ZoltTool() { drives.tree.mkdir("c/ZOLT"); }

  Outcome zolt(const std::vector<std::string>& args) const { return drives.program("zolt", args); }

  // The data files as the menu writes them.
  void write_tables(const DataTables& data, const std::string& folder = "c/ZOLT") const {
    drives.tree.write(folder + "/ZOLT_SYS.CFG", encode_settings_file(data.settings));
    drives.tree.write(folder + "/ZOLT_APL.CFG", encode_table_file(data.table));
  }
  std::string settings_file(const std::string& folder = "c/ZOLT") const {
    return drives.tree.read(folder + "/ZOLT_SYS.CFG");
  }
  std::string table_file(const std::string& folder = "c/ZOLT") const {
    return drives.tree.read(folder + "/ZOLT_APL.CFG");
  }

  // Exports C:\ZOLT, imports the document into C:\ZOLT and into a fresh
  // folder, and expects the bytes of both files back in both.
  void expect_round_trip() const {
    const std::string settings = settings_file();
    const std::string table = table_file();
    const Outcome exported = zolt({"export", "-o", drives.tree.path("doc.toml"), "C:\\ZOLT"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const Outcome back = zolt({"import", drives.tree.path("doc.toml"), "C:\\ZOLT"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(settings_file(), settings);
    EXPECT_EQ(table_file(), table);
    drives.tree.mkdir("c/COPY");
    const Outcome copy = zolt({"import", drives.tree.path("doc.toml"), "C:\\COPY"});
    ASSERT_EQ(copy.status, 0) << copy.err;
    EXPECT_EQ(settings_file("c/COPY"), settings);
    EXPECT_EQ(table_file("c/COPY"), table);
  }

  ToolDrives drives;
};

TEST_F(ZoltTool, DemoRoundTripsToTheSameBytes) {
  const Outcome made = run_process(bin_program("make_demo"), {drives.tree.path("demo")}, {}, drives.tree.path("."));
  ASSERT_EQ(made.status, 0) << made.err;
  drives.tree.mkdir("c/ZOLT");
  for (const char* name : {"ZOLT_SYS.CFG", "ZOLT_APL.CFG"}) {
    drives.tree.write(std::string("c/ZOLT/") + name, drives.tree.read(std::string("demo/c/ZOLT/") + name));
  }
  expect_round_trip();
  const Outcome shown = zolt({"export", "C:\\ZOLT"});
  EXPECT_NE(shown.out.find(u8s(u8"name = '日付と時刻を表示する'")), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("devices = [1, 2]"), std::string::npos);
}

// Every launch kind, every field at its full width, the Shift-JIS characters
// whose second byte is 5Ch or that CP932 gives two codes, and devices 1 and 16.
TEST_F(ZoltTool, EdgeTableRoundTripsToTheSameBytes) {
  DataTables data;
  Settings& s = data.settings;
  s.workEditor = "C:\\TOOLS\\X表示ソフト能力予定十";   // 30 bytes, 5Ch second bytes
  s.configEditor = "vi";
  s.filer = "";
  s.externalSaver = "";
  s.saverMinutes = 32767;
  s.otherSystemExtension = "V62";
  s.externalCommands[0] = "$$E1 $$A";
  s.externalCommands[9] = "quote \" and ' and tab\there";
  s.timedLaunch = "23:5900";
  s.deviceNames[0] = "マウス";
  s.deviceNames[15] = "ソソソソソソソソソソソソソ";      // 26 bytes
  s.definedDevices = 0x8001;
  s.fastBootParameters = "ODE5S ODE5O";
  s.selectionColour = 15;
  s.monochrome = 1;
  data.table[1] = record(1, "表表表表表表表表表表表表表表表表", "ソフト種類能力表示予定十ソソ",
                         "C:\\GAMES\\X示表示表示表示表示表",
                         "ZOL", 'Z');
  data.table[2] = record(2, "batch", "", "C:\\APPS\\BAT", "BT1", 'A', 0x8001);
  data.table[3] = record(3, "――　ダミー　――", "～∥－￢", "", "", ' ');
  data.table[50] = record(5, "  other system　", "", "D:\\WORK", "V62", ' ');
  // Bytes that UTF-8 cannot carry exactly: an NEC-selected IBM character
  // (EDh 40h), a lone lead byte at the end, a NUL and a control character.
  data.table[100] = record(2, "", "", "C:\\X", "ABC", 'B');
  put_bytes(data.table[100].name, 32, std::string("\xED\x40 A\x00\x01", 6) + "\x83");
  put_bytes(data.table[100].category, 26, "12345678901234567890123456");
  write_tables(data);
  expect_round_trip();

  const Outcome shown = zolt({"export", "C:\\ZOLT"});
  EXPECT_NE(shown.out.find("name = { bytes = 'ED 40 20 41 00 01 83' }"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("devices = [1, 16]"), std::string::npos);
  EXPECT_NE(shown.out.find(u8s(u8"directory = 'C:\\GAMES\\X示表示表示表示表示表'")), std::string::npos);
}

// A valid document with a few entries, the base of the import error table.
std::string base_document() {
  DataTables data;
  data.settings.definedDevices = 0x0001;
  data.table[1] = record(2, "one", "", "C:\\ONE", "ONE", 'K', 1);
  data.table[2] = record(1, "two", "", "C:\\TWO", "TWO", 'L');
  return write_document(data, {});
}

// The line of the first occurrence of text in the document, 1-based.
int line_of(const std::string& document, const std::string& text) {
  const std::size_t at = document.find(text);
  if (at == std::string::npos) return -1;
  return 1 + static_cast<int>(std::count(document.begin(), document.begin() + static_cast<long>(at), '\n'));
}

std::string replaced(std::string document, const std::string& from, const std::string& to) {
  const std::size_t at = document.find(from);
  if (at == std::string::npos) return "(" + from + " not in the document)";
  return document.replace(at, from.size(), to);
}

struct ImportCase {
  const char* what;
  std::string from;        // text of the base document to replace
  std::string to;
  std::string message;     // a part of the one problem expected
  std::string line_text;   // the problem's line: the line holding this text after the change
  std::string cut_after = {};   // the document ends after this text
};

TEST(ZoltDocument, BaseDocumentReadsBack) {
  const DocumentReading reading = read_document(base_document());
  ASSERT_TRUE(reading.ok) << (reading.problems.empty() ? "" : reading.problems[0].message);
  EXPECT_EQ(reading.data.table[1].device_selection, 1);
  EXPECT_EQ(reading.data.table[2].shortcut, 'L');
}

TEST(ZoltDocument, EveryRuleIsReportedWithItsLine) {
  const std::vector<ImportCase> cases = {
      {"name too long", "name = 'one'", "name = '123456789012345678901234567890123'", "name is 33 bytes in Shift-JIS, at most 32",
       "name = '1234"},
      {"full-width text too long", "name = 'one'", u8s(u8"name = 'あいうえおかきくけこさしすせそたち'"),
       "is 34 bytes in Shift-JIS, at most 32", "name = "},
      {"no Shift-JIS form", "category = ''", u8s(u8"category = 'x😀'"), "U+1F600", u8s(u8"😀")},
      {"shortcut used twice", "shortcut = 'L'", "shortcut = 'k'", "shortcut letter K is used twice: entry 1", "shortcut = 'k'"},
      {"shortcut not a letter", "shortcut = 'L'", "shortcut = '1'", "one letter A to Z", "shortcut = '1'"},
      {"kind by name does not exist", "kind = 'zol'", "kind = 'boot'", "kind \"boot\" does not exist", "kind = 'boot'"},
      {"kind number does not exist", "kind_number = 1", "kind_number = 4", "kind_number 4 does not exist", "kind_number = 4"},
      {"kind and number disagree", "kind_number = 1", "kind_number = 2", "disagree", "kind = 'zol'"},
      {"kind missing", "kind = 'zol'\nkind_number = 1\n", "", "entry 2: kind is missing", "[entry.2]"},
      {"devices on a ZOL launch", "devices = []", "devices = [3]", "only a batch entry loads devices", "devices = [3]"},
      {"device not defined", "devices = [1]", "devices = [1, 16]", "device 16 is not in definedDevices", "devices = [1, 16]"},
      {"device out of range", "devices = [1]", "devices = [17]", "must be 1 to 16", "devices = [17]"},
      {"dummy title with a directory", "kind = 'zol'\nkind_number = 1\ndirectory = 'C:\\TWO'\nextension = 'TWO'\nshortcut = 'L'",
       "kind = 'dummy'\nkind_number = 3\ndirectory = 'C:\\TWO'\nextension = ''\nshortcut = ''",
       "a dummy title has no directory", "directory = 'C:\\TWO'"},
      {"entry 0", "[entry.2]", "[entry.0]", "entry 0: entries are numbered 1 to 100", "[entry.0]"},
      {"entry 101", "[entry.2]", "[entry.101]", "entry 101: entries are numbered 1 to 100", "[entry.101]"},
      {"unknown key in an entry", "category = ''", "categroy = ''", "unknown key \"categroy\"", "categroy"},
      {"unknown setting", "monochrome = 0", "monochrome = 0\nscreenSaver = 1", "unknown setting \"screenSaver\"",
       "screenSaver"},
      {"unknown top-level key", "# Each entry", "version = 2\n# Each entry", "unknown key \"version\"", "version"},
      {"number out of range", "selectionColour = 0", "selectionColour = 16", "selectionColour is 16; it must be 0 to 15",
       "selectionColour"},
      {"setting of the wrong type", "saverMinutes = 0", "saverMinutes = '3'", "saverMinutes must be a whole number",
       "saverMinutes"},
      {"setting too long", "otherSystemExtension = ''", "otherSystemExtension = 'V621'",
       "otherSystemExtension is 4 bytes in Shift-JIS, at most 3", "otherSystemExtension"},
      {"line feed in a setting", "filer = ''", "filer = \"a\\nb\"", "line feed", "filer"},
      {"a list of the wrong length", "  '',  # 10: SHIFT+F10\n", "", "externalCommands must be a list of 10 texts; it has 9",
       "externalCommands"},
      {"bytes that are not hexadecimal", "category = ''", "category = { bytes = '8G' }", "pairs of hexadecimal digits",
       "bytes = '8G'"},
      {"cut short at a line end", "", "", "monochrome is missing", "[settings]", "selectionColour = 0\n"},
      {"cut short in a string", "filer = ''", "filer = 'abc", "not a valid TOML document", "filer = 'abc", "filer = 'abc"},
      {"not UTF-8", "name = 'one'", "name = 'o\xff'", "invalid utf-8", "name = 'o"},
      // Inputs on which the TOML parser itself would go wrong.
      {"kana outside quotes", "[settings]", u8s(u8"[settings]\nあ"), u8s(u8"saw 'あ'"), u8s(u8"あ")},
      {"a bad value before kana", "saverMinutes = 0", u8s(u8"saverMinutes = 07:32:00e+'あé.\\"),
       "not a valid TOML document", "saverMinutes"},
      {"a header that names nothing", "[entry.2]", "[/entry.2]", "expected bare key starting character", "[/"},
      {"a character of plane 15", "category = ''", u8s(u8"category = '\U000F0041'"), "U+F0041, which has no Shift-JIS form",
       "category = '"},
  };
  const std::string base = base_document();
  for (const ImportCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string document = c.from.empty() ? base : replaced(base, c.from, c.to);
    if (!c.cut_after.empty()) document = document.substr(0, document.find(c.cut_after) + c.cut_after.size());
    const DocumentReading reading = read_document(document);
    EXPECT_FALSE(reading.ok);
    ASSERT_EQ(reading.problems.size(), 1u) << (reading.problems.empty() ? "" : reading.problems[0].message) << "\n"
                                           << (reading.problems.size() > 1 ? reading.problems[1].message : "");
    EXPECT_NE(reading.problems[0].message.find(c.message), std::string::npos) << reading.problems[0].message;
    EXPECT_EQ(reading.problems[0].line, line_of(document, c.line_text)) << reading.problems[0].message;
  }
}

TEST(ZoltDocument, ReportsEveryProblemAtOnceInLineOrder) {
  std::string document = replaced(base_document(), "name = 'one'", "name = '123456789012345678901234567890123'");
  document = replaced(document, "shortcut = 'L'", "shortcut = 'K'");
  document = replaced(document, "monochrome = 0", "monochrome = 2");
  const DocumentReading reading = read_document(document);
  ASSERT_EQ(reading.problems.size(), 3u);
  EXPECT_LT(reading.problems[0].line, reading.problems[1].line);
  EXPECT_LT(reading.problems[1].line, reading.problems[2].line);
  EXPECT_NE(reading.problems[2].message.find("monochrome"), std::string::npos);
}

TEST_F(ZoltTool, ImportOfABadDocumentWritesNothing) {
  DataTables data;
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
                         ": entry 101: entries are numbered 1 to 100"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("1 problem; nothing was written"), std::string::npos) << run.err;
  EXPECT_EQ(settings_file(), settings);
  EXPECT_EQ(table_file(), table);
}

// Both files or neither: a table file that cannot be replaced (read-only,
// which holds even for root) leaves the settings file as it was.
TEST_F(ZoltTool, ImportPutsTheSettingsBackWhenTheTableCannotBeWritten) {
  DataTables old;
  old.settings.workEditor = "OLD";
  write_tables(old);
  const std::string settings = settings_file();
  std::filesystem::permissions(drives.tree.path("c/ZOLT/ZOLT_APL.CFG"), std::filesystem::perms::owner_read);
  drives.tree.write("new.toml", base_document());
  const Outcome run = zolt({"import", drives.tree.path("new.toml"), "C:\\ZOLT"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot write C:\\ZOLT\\ZOLT_APL.CFG; nothing was changed"), std::string::npos) << run.err;
  EXPECT_EQ(settings_file(), settings);
  EXPECT_EQ(table_file(), encode_table_file(old.table));
}

TEST_F(ZoltTool, UsageErrorsEndWithStatusTwo) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"frobnicate"}, {"import"}, {"export", "-o"}, {"check", "A", "B"}, {"scan"}, {"scan", "--bogus", "C:\\"}}) {
    const Outcome run = zolt(args);
    EXPECT_EQ(run.status, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_NE(run.err.find("usage: zolt export"), std::string::npos);
  }
  const Outcome missing = zolt({"export", "C:\\NOWHERE"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("C:\\NOWHERE\\ZOLT_SYS.CFG does not exist"), std::string::npos) << missing.err;
}

TEST_F(ZoltTool, ImportReadsStandardInput) {
  const Outcome run = run_process(bin_program("zolt"), {"import", "-", "C:\\ZOLT"}, drives.env(), drives.tree.path("c"),
                                  base_document());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "zolt: wrote C:\\ZOLT\\ZOLT_SYS.CFG and C:\\ZOLT\\ZOLT_APL.CFG (2 entries)\n");
  EXPECT_EQ(table_file(), encode_table_file(read_document(base_document()).data.table));
}

TEST_F(ZoltTool, DefaultSettingsFolderIsTheMenus) {
  DataTables data;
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

// One broken entry of each kind, beside one that is in order.
TEST_F(ZoltTool, CheckReportsWhatALaunchWouldFailOn) {
  ToolDrives& d = drives;
  auto app = [&](const std::string& folder, const std::string& ext, bool config) {
    d.tree.write("c/" + folder + "/AUTOEXEC." + ext, "ECHO\r\n");
    if (config) d.tree.write("c/" + folder + "/CONFIG." + ext, "FILES=20\r\n");
  };
  app("GOOD", "GOD", true);
  app("NOCFG", "NOC", false);
  d.tree.mkdir("c/NOAUTO2");
  app("DEV", "DEV", false);
  app("DUP", "DUP", false);
  app("V62", "V62", true);
  d.tree.write("c/ZOLT/ZOLT_DEV.C01", "DEVICE=A.SYS\r\n");
  d.tree.write("c/IO.SYS", "io");
  d.tree.write("c/MSDOS.SYS", "msdos");
  d.tree.write("c/IO.V62", "io");   // no system attribute, and no MSDOS.V62
  for (const char* f : {"c/IO.SYS", "c/MSDOS.SYS"}) {
    ASSERT_EQ(setxattr(d.tree.path(f).c_str(), "user.DOSATTRIB", "0x4", 3, 0), 0) << "extended attributes";
  }
  DataTables data;
  Settings& s = data.settings;
  s.workEditor = "recargs";
  s.definedDevices = 0x0003;
  s.deviceNames[1] = "second";
  s.otherSystemExtension = "V62";
  s.externalCommands[0] = "$$E1 $$A";            // recargs, on the host PATH
  s.externalCommands[1] = "DIR $$D";             // a command of the interpreter
  s.externalCommands[2] = "NOSUCHPROG $$A";
  s.externalCommands[3] = "$$D\\RUN";             // depends on the entry: not checked
  data.table[1] = record(1, "good", "", "C:\\GOOD", "GOD", 'G');
  data.table[2] = record(2, "missing folder", "", "C:\\GONE", "GON", ' ');
  data.table[3] = record(1, "missing config", "", "C:\\NOCFG", "NOC", ' ');
  data.table[4] = record(2, "missing autoexec", "", "C:\\NOAUTO2", "XXX", ' ');
  data.table[5] = record(2, "missing device file", "", "C:\\DEV", "DEV", ' ', 0x0003);
  data.table[6] = record(2, "duplicate letter", "", "C:\\DUP", "DUP", 'G');
  data.table[7] = record(2, "not a letter", "", "C:\\DUP", "DUP", '5');
  data.table[8] = record(5, "other system", "", "C:\\V62", "V62", ' ');
  data.table[9] = record(3, "dummy", "", "", "", ' ');
  data.table[10] = record(2, "floppy", "", "A:\\GAME", "GAM", ' ');   // no medium in A
  write_tables(data);

  const Outcome run = zolt({"check", "C:\\ZOLT"});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::vector<std::string> expected = {
      "entry 2 (missing folder): directory C:\\GONE not found",
      "entry 2 (missing folder): AUTOEXEC file C:\\GONE\\AUTOEXEC.GON not found",
      "entry 3 (missing config): CONFIG file C:\\NOCFG\\CONFIG.NOC not found",
      "entry 4 (missing autoexec): AUTOEXEC file C:\\NOAUTO2\\AUTOEXEC.XXX not found",
      "entry 5 (missing device file): device 2 (second): definition file C:\\ZOLT\\ZOLT_DEV.C02 not found",
      "entry 6 (duplicate letter): shortcut letter G is entry 1's too; the menu drops it here",
      "entry 7 (not a letter): the shortcut letter is not A to Z; the menu drops it",
      "entry 8 (other system): system file C:\\IO.V62 has no system attribute",
      "entry 8 (other system): system file C:\\MSDOS.V62 not found",
      "entry 10 (floppy): directory A:\\GAME: drive A: is not ready or cannot be used",
      "external command 3 (SHIFT+F3): program NOSUCHPROG not found (\"NOSUCHPROG $$A\")",
  };
  std::string lines;
  for (const std::string& line : expected) lines += line + "\n";
  EXPECT_EQ(run.out, lines);
  EXPECT_NE(run.err.find("11 problems found"), std::string::npos) << run.err;

  // The same folder with the broken entries gone and the command fixed.
  for (int n : {2, 3, 4, 5, 6, 7, 8, 10}) data.table[static_cast<std::size_t>(n)] = AppRecord();
  s.externalCommands[2] = "";
  write_tables(data);
  const Outcome good = zolt({"check", "C:\\ZOLT"});
  EXPECT_EQ(good.status, 0) << good.out;
  EXPECT_EQ(good.out, "zolt: C:\\ZOLT\\: 2 entries and 3 external commands checked, no problem found\n");
}

// A name with an escape sequence reaches the terminal as plain text.
TEST_F(ZoltTool, MessagesCarryNoControlCharacters) {
  DataTables data;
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
  DataTables data;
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

TEST_F(ZoltTool, ScanAddsNothingWhenTheFreeEntriesDoNotSuffice) {
  drives.tree.write("c/APPS/A1/AUTOEXEC.AAA", "x");
  drives.tree.write("c/APPS/A2/AUTOEXEC.AAA", "x");
  DataTables data;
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
