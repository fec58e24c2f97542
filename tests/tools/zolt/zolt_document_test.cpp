// The document of the host tool zolt as read in this process: every rule
// with the line and column of its problem (what the files can hold, what
// the menu's load would change, what the registration and the settings
// dialogs refuse), the order and the cap of the problems, and the strings
// the writer chooses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/zolt/zolt_fixture.h"

namespace zolt::test {
namespace {

// The column (1-based, in characters) of text on the line of the document
// that holds it.
int column_of(const std::string& document, const std::string& text) {
  const std::size_t at = document.find(text);
  if (at == std::string::npos) return -1;
  const std::size_t start = document.rfind('\n', at) == std::string::npos ? 0 : document.rfind('\n', at) + 1;
  int column = 1;
  for (std::size_t i = start; i < at; ++i) column += (static_cast<unsigned char>(document[i]) & 0xC0) != 0x80;
  return column;
}

struct ImportCase {
  const char* what;
  std::string from;        // text of the base document to replace
  std::string to;
  std::string message;     // a part of the one problem expected
  std::string where;       // the problem's place: where this text begins after the change
  std::string cut_after = {};   // the document ends after this text
  int after = 0;                // the problem lies this many characters after where
};

TEST(ZoltDocument, BaseDocumentReadsBack) {
  const DocumentReading reading = read_document(base_document());
  ASSERT_TRUE(reading.ok) << (reading.problems.empty() ? "" : reading.problems[0].message);
  EXPECT_EQ(reading.data.table[1].device_selection, 1);
  EXPECT_EQ(reading.data.table[2].shortcut, 'L');
}

TEST(ZoltDocument, EveryRuleIsReportedWithItsLineAndColumn) {
  const std::vector<ImportCase> cases = {
      // What the files can hold.
      {"name too long", "name = 'one'", "name = '123456789012345678901234567890123'", "name is 33 bytes in Shift-JIS, at most 32",
       "'1234"},
      {"full-width text too long", "name = 'one'", u8s(u8"name = 'あいうえおかきくけこさしすせそたち'"),
       "is 34 bytes in Shift-JIS, at most 32", u8s(u8"'あい")},
      {"no Shift-JIS form", "category = ''", u8s(u8"category = 'x😀'"), "U+1F600", u8s(u8"'x😀")},
      {"kind by name does not exist", "kind = 'zol'", "kind = 'boot'", "kind \"boot\" does not exist", "'boot'"},
      {"kind number does not exist", "kind_number = 1", "kind_number = 4", "kind_number 4 does not exist", "4\n"},
      {"kind and number disagree", "kind_number = 1", "kind_number = 2", "disagree", "'zol'"},
      {"kind missing", "kind = 'zol'\nkind_number = 1\n", "", "entry 2: kind is missing", "[entry.2]"},
      {"device out of range", "devices = [1]", "devices = [17]", "must be 1 to 16", "17]"},
      {"entry 0", "[entry.2]", "[entry.0]", "entry 0: entries are numbered 1 to 100", "[entry.0]"},
      {"entry 101", "[entry.2]", "[entry.101]", "entry 101: entries are numbered 1 to 100", "[entry.101]"},
      {"unknown key in an entry", "category = ''", "categroy = ''", "unknown key \"categroy\"", "categroy"},
      {"unknown setting", "monochrome = 0", "monochrome = 0\nscreenSaver = 1", "unknown setting \"screenSaver\"",
       "screenSaver"},
      {"unknown top-level key", "# Each entry", "version = 2\n# Each entry", "unknown key \"version\"", "version"},
      {"number out of range", "selectionColour = 8", "selectionColour = 16", "selectionColour is 16; it must be 0 to 15",
       "16\nmono"},
      {"saver time beyond 16 bits", "saverMinutes = 3", "saverMinutes = -40000", "saverMinutes is -40000; it must be -32768 to 32767",
       "-40000"},
      {"setting of the wrong type", "saverMinutes = 3", "saverMinutes = '3'", "saverMinutes must be a whole number", "'3'"},
      {"setting too long", "otherSystemExtension = ''", "otherSystemExtension = 'V621'",
       "otherSystemExtension is 4 bytes in Shift-JIS, at most 3", "'V621'"},
      {"line feed in a setting", "filer = ''", "filer = \"a\\nb\"", "line feed", "\"a\\nb\""},
      {"a list of the wrong length", "  '',  # 10: SHIFT+F10\n", "", "externalCommands must be a list of 10 texts; it has 9",
       "[\n  '$$E1 $$A'"},
      {"bytes that are not hexadecimal", "category = ''", "category = { bytes = '8G' }", "pairs of hexadecimal digits",
       "{ bytes = '8G'"},
      {"cut short at a line end", "", "", "monochrome is missing", "[settings]", "selectionColour = 8\n"},
      {"cut short in a string", "filer = ''", "filer = 'abc", "not a valid TOML document", "filer = 'abc", "filer = 'abc", 12},
      {"not UTF-8", "name = 'one'", "name = 'o\xff'", "invalid utf-8", "o\xff"},
      // Inputs on which the TOML parser itself would go wrong.
      {"kana outside quotes", "[settings]", u8s(u8"[settings]\nあ"), u8s(u8"saw 'あ'"), u8s(u8"あ")},
      {"a bad value before kana", "saverMinutes = 3", u8s(u8"saverMinutes = 07:32:00e+'あé.\\"),
       "not a valid TOML document", "07:32"},
      {"a header that names nothing", "[entry.2]", "[/entry.2]", "expected bare key starting character", "/entry.2]"},
      {"a character of plane 15", "category = ''", u8s(u8"category = 'a\U000F0041'"), "U+F0041, which has no Shift-JIS form",
       u8s(u8"\U000F0041")},

      // What the menu's load would change.
      {"a setting with blanks at its ends", "workEditor = 'VZ'", "workEditor = ' vi '",
       "settings: workEditor ' vi ' has blanks at its ends, which the menu drops when it reads the file: it reads 'vi'",
       "' vi '"},
      {"a full-width blank at the end of a setting", "fastBootParameters = 'ODE5S ODE5O'",
       u8s(u8"fastBootParameters = 'ODE5S　'"), "has blanks at its ends", "'ODE5S"},
      {"an external command with a blank in front", "'$$E1 $$A'", "' $$E1 $$A'", "externalCommands 1 ' $$E1 $$A' has blanks",
       "' $$E1"},
      {"a directory in lower case", "directory = 'C:\\TWO'", "directory = 'c:\\two'",
       "entry 2: directory 'c:\\two' is in lower case, which the menu's load turns into 'C:\\TWO'", "'c:\\two'"},
      {"an extension in lower case", "extension = 'TWO'", "extension = 'two'", "extension 'two' is in lower case", "'two'\nshortcut"},
      {"a shortcut letter in lower case", "shortcut = 'L'", "shortcut = 'l'", "shortcut 'l' is in lower case", "'l'"},
      {"shortcut used twice", "shortcut = 'L'", "shortcut = 'K'", "shortcut letter K is used twice: entry 1", "'K'\ndevices = []"},
      {"shortcut not a letter", "shortcut = 'L'", "shortcut = '1'", "one letter A to Z", "'1'"},
      {"devices on a ZOL launch", "devices = []", "devices = [3]", "only a batch entry loads devices", "[3]"},
      {"device not defined", "devices = [1]", "devices = [1, 16]", "device 16 is not in definedDevices", "[1, 16]"},
      {"dummy title with a directory", "kind = 'zol'\nkind_number = 1\ndirectory = 'C:\\TWO'\nextension = 'TWO'\nshortcut = 'L'",
       "kind = 'dummy'\nkind_number = 3\ndirectory = 'C:\\TWO'\nextension = ''\nshortcut = ''",
       "a dummy title has no directory", "'C:\\TWO'"},

      // What the registration and the settings dialogs refuse.
      {"an entry with only its kind", "name = 'two'\ncategory = ''\nkind = 'zol'\nkind_number = 1\ndirectory = 'C:\\TWO'\n"
       "extension = 'TWO'\nshortcut = 'L'\ndevices = []\n", "kind = 'batch'\n",
       "entry 2: the registration takes no entry without a name, a directory and an extension", "[entry.2]"},
      {"a dummy title without a name", "name = 'two'\ncategory = ''\nkind = 'zol'\nkind_number = 1\ndirectory = 'C:\\TWO'\n"
       "extension = 'TWO'\nshortcut = 'L'\n", "name = '  '\nkind = 'dummy'\n",
       "entry 2: the registration takes no entry without a name", "[entry.2]"},
      {"the extension BAT", "extension = 'TWO'", "extension = 'BAT'", "extension 'BAT': the registration refuses it", "'BAT'"},
      {"the temporary files' extension", "extension = 'TWO'", "extension = 'TMP'", "the registration refuses it", "'TMP'"},
      {"an extension DOS cannot hold", "extension = 'TWO'", "extension = 'A;B'", "which DOS names cannot hold", "'A;B'"},
      {"a directory without a drive", "directory = 'C:\\TWO'", "directory = '\\TWO'",
       "a directory begins with a drive letter and a colon", "'\\TWO'"},
      {"a directory DOS cannot hold", "directory = 'C:\\TWO'", "directory = 'C:\\A|B'", "which DOS names cannot hold", "'C:\\A|B'"},
      {"the other system's extension BAT", "otherSystemExtension = ''", "otherSystemExtension = 'BAT'",
       "settings: otherSystemExtension 'BAT': the environment settings refuse it", "'BAT'"},
      {"a timed launch that is no time", "timedLaunch = '00:0011'", "timedLaunch = 'abc'",
       "settings: timedLaunch 'abc': the timed launch is the time hh:mm", "'abc'"},
      {"a timed launch without its colon", "timedLaunch = '00:0011'", "timedLaunch = '0000011'", "the timed launch is", "'0000011'"},
      {"no work editor", "workEditor = 'VZ'", "workEditor = ''", "the environment settings are not saved without a work editor",
       "''\nconfigEditor"},
      {"a defined device without a name", "  'mouse',", "  '',", "device 1 is in definedDevices but has no name",
       "[1]\nfast"},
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
    const DocumentProblem& p = reading.problems[0];
    EXPECT_NE(p.message.find(c.message), std::string::npos) << p.message;
    EXPECT_EQ(p.line, line_of(document, c.where)) << p.message;
    EXPECT_EQ(p.column, column_of(document, c.where) + c.after) << p.message;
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

// However many problems a document has, the first 100 in the document are
// kept (those found later, in the settings at the end, included in their
// place) and the rest only counted.
TEST(ZoltDocument, KeepsTheFirstHundredProblemsAndCountsTheRest) {
  DataTables data = menu_tables();
  for (int n = 1; n <= APP_COUNT; ++n) data.table[static_cast<std::size_t>(n)] = record(3, "title", "", "", "", ' ');
  std::string document = write_document(data, {});
  // Three unknown keys in each entry, and a bad setting (read first, as the
  // settings are read before the entries).
  std::vector<int> lines;
  std::string marked;
  for (std::size_t at = 0, line = 1; at < document.size();) {
    const std::size_t end = document.find('\n', at);
    const std::string text = document.substr(at, end - at + 1);
    marked += text;
    ++line;
    if (text.rfind("[entry.", 0) == 0) {
      for (int k = 0; k < 3; ++k) {
        marked += "odd" + std::to_string(k) + " = 1\n";
        lines.push_back(static_cast<int>(line++));
      }
    }
    at = end + 1;
  }
  marked = replaced(marked, "selectionColour = 8", "selectionColour = 99");
  const DocumentReading reading = read_document(marked);
  EXPECT_FALSE(reading.ok);
  ASSERT_EQ(reading.problems.size(), PROBLEMS_SHOWN);
  EXPECT_EQ(reading.problem_count(), 301u);
  EXPECT_EQ(reading.more_problems, 201u);
  for (std::size_t i = 0; i < PROBLEMS_SHOWN; ++i) EXPECT_EQ(reading.problems[i].line, lines[i]) << i;

  // With few problems in the entries, the one in the settings is among them.
  const DocumentReading few = read_document(replaced(base_document(), "selectionColour = 8", "selectionColour = 99"));
  ASSERT_EQ(few.problems.size(), 1u);
  EXPECT_EQ(few.more_problems, 0u);
}

// A text value is written so that reading it gives the same bytes: as a
// literal string when it can be, else a basic string with its control
// characters escaped (a line feed at the start included).
TEST(ZoltDocument, TextIsWrittenAsAStringThatReadsBackTheSame) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain", "'plain'"},
      {"C:\\GAMES", "'C:\\GAMES'"},
      {"tab\there", "'tab\there'"},
      {"it's", "\"it's\""},
      {"\nfirst", "\"\\nfirst\""},
      {"\r\n\b\f\x01\x7f", "\"\\r\\n\\b\\f\\u0001\\u007F\""},
      {"a \"quote\" and \\ and '", "\"a \\\"quote\\\" and \\\\ and '\""},
      {"\xed\x40", "{ bytes = 'ED 40' }"},
  };
  for (const auto& [bytes, written] : cases) {
    SCOPED_TRACE(written);
    EXPECT_EQ(text_value(bytes), written);
    DataTables data = menu_tables();
    data.table[1] = record(3, "x", "", "", "", ' ');
    put_bytes(data.table[1].category, 26, bytes);
    const DocumentReading back = read_document(write_document(data, {}));
    ASSERT_TRUE(back.ok) << back.problems[0].message;
    EXPECT_EQ(field_text(back.data.table[1].category, 26), field_text(data.table[1].category, 26));
  }
}

}  // namespace
}  // namespace zolt::test
