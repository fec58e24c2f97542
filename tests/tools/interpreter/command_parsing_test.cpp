// The parsing of the DOS commands' switches and arguments, and the name and
// prompt rules they share: tables of lines and what they give.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/interpreter/command_parsing.h"

namespace zolt {
namespace {

std::string describe(const CopyArguments& a) {
  std::string s;
  for (const CopyItem& i : a.sources) s += "[" + i.path + (i.mode ? std::string("/") + i.mode : "") + "]";
  s += a.joined ? " joined" : "";
  if (a.destination) s += " -> [" + a.destination->path + (a.destination->mode ? std::string("/") + a.destination->mode : "") + "]";
  s += a.verify ? " V" : "";
  s += a.confirm < 0 ? " Y" : a.confirm > 0 ? " -Y" : "";
  return s;
}

TEST(CommandParsing, CopyArguments) {
  struct Case {
    const char* tail;
    const char* copycmd;
    const char* result;   // describe() or the message
  };
  const Case cases[] = {
      {" A.TXT B.TXT", "", "[A.TXT] -> [B.TXT]"},
      {" A.TXT", "", "[A.TXT]"},
      {" A.TXT+B.TXT C.TXT", "", "[A.TXT][B.TXT] joined -> [C.TXT]"},
      {" A.TXT + B.TXT + C.TXT", "", "[A.TXT][B.TXT][C.TXT] joined"},
      {" /B A.TXT+,,", "", "[A.TXT/B] joined"},
      {" A.TXT /A B.TXT", "", "[A.TXT/A] -> [B.TXT/A]"},
      {" /A A.TXT B.TXT/B", "", "[A.TXT/A] -> [B.TXT/B]"},
      {" A.TXT/B+B.TXT C.TXT", "", "[A.TXT/B][B.TXT/B] joined -> [C.TXT/B]"},
      {" A.TXT B.TXT /V /Y", "", "[A.TXT] -> [B.TXT] V Y"},
      {" A.TXT B.TXT", "/Y", "[A.TXT] -> [B.TXT] Y"},
      {" A.TXT B.TXT /-Y", "/Y", "[A.TXT] -> [B.TXT] -Y"},
      {" \"MY FILE.TXT\" D:\\", "", "[MY FILE.TXT] -> [D:\\]"},
      {" A.TXT,B.TXT", "", "[A.TXT] -> [B.TXT]"},
      {" 表.TXT ソ\\", "", "[表.TXT] -> [ソ\\]"},
      {"", "", "Required parameter missing"},
      {" /Y", "", "Required parameter missing"},
      {" A.TXT B.TXT C.TXT", "", "Too many parameters - C.TXT"},
      {" A.TXT B.TXT /X", "", "Invalid switch - /X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    CopyArguments a;
    const std::string error = parse_copy_arguments(c.tail, c.copycmd, a);
    EXPECT_EQ(error.empty() ? describe(a) : error, c.result);
  }
}

TEST(CommandParsing, DelRenAndOneArgument) {
  DeleteArguments del;
  EXPECT_EQ(parse_delete_arguments(" *.TXT /P", del), "");
  EXPECT_EQ(del.path, "*.TXT");
  EXPECT_TRUE(del.ask_each);
  EXPECT_EQ(parse_delete_arguments(" /p A.TXT", del), "");
  EXPECT_TRUE(del.ask_each);
  EXPECT_EQ(parse_delete_arguments("", del), "Required parameter missing");
  EXPECT_EQ(parse_delete_arguments(" A B", del), "Too many parameters - B");
  EXPECT_EQ(parse_delete_arguments(" A /Q", del), "Invalid switch - /Q");

  RenameArguments ren;
  EXPECT_EQ(parse_rename_arguments(" SUB\\*.TXT *.BAK", ren), "");
  EXPECT_EQ(ren.from, "SUB\\*.TXT");
  EXPECT_EQ(ren.to, "*.BAK");
  EXPECT_EQ(parse_rename_arguments(" A.TXT", ren), "Required parameter missing");
  EXPECT_EQ(parse_rename_arguments(" A B C", ren), "Too many parameters - C");
  EXPECT_EQ(parse_rename_arguments(" A.TXT C:B.TXT", ren), "Invalid parameter - C:B.TXT");
  EXPECT_EQ(parse_rename_arguments(" A.TXT SUB\\B.TXT", ren), "Invalid parameter - SUB\\B.TXT");
  // 表 ends in 5Ch: no folder in the new name.
  EXPECT_EQ(parse_rename_arguments(" A.TXT 表", ren), "");

  std::string one;
  EXPECT_EQ(parse_one_argument(" SUB", true, one), "");
  EXPECT_EQ(one, "SUB");
  EXPECT_EQ(parse_one_argument("", true, one), "Required parameter missing");
  EXPECT_EQ(parse_one_argument("", false, one), "");
  EXPECT_EQ(parse_one_argument(" A B", true, one), "Too many parameters - B");
  EXPECT_EQ(parse_one_argument(" A /S", true, one), "Invalid switch - /S");

  EXPECT_EQ(parse_on_off(""), std::optional<std::string>(""));
  EXPECT_EQ(parse_on_off(" on"), std::optional<std::string>("ON"));
  EXPECT_EQ(parse_on_off(" OFF"), std::optional<std::string>("OFF"));
  EXPECT_EQ(parse_on_off(" maybe"), std::nullopt);

  EXPECT_TRUE(deletes_whole_folder("*.*"));
  EXPECT_TRUE(deletes_whole_folder("SUB\\????????.???"));
  EXPECT_TRUE(deletes_whole_folder("D:*.*"));
  EXPECT_FALSE(deletes_whole_folder("*"));
  EXPECT_FALSE(deletes_whole_folder("*.TXT"));
  EXPECT_FALSE(deletes_whole_folder("A*.*"));
}

TEST(CommandParsing, ForLines) {
  struct Case {
    const char* tail;
    char variable;
    std::vector<std::string> set;
    const char* command;   // nullptr: "Syntax error"
  };
  const std::vector<Case> cases = {
      {" %F IN (*.TXT) DO ECHO %F", 'F', {"*.TXT"}, "ECHO %F"},
      {" %a in (1 2,3;4=5) do echo %a", 'a', {"1", "2", "3", "4", "5"}, "echo %a"},
      {" %F IN(A) DO X", 'F', {"A"}, "X"},
      {" %F IN () DO X", 'F', {}, "X"},
      {" %F IN (\"A B\" C) DO X", 'F', {"\"A B\"", "C"}, "X"},
      {" %F IN (表 ポ) DO X", 'F', {"表", "ポ"}, "X"},
      {" %F IN (A DO X", 0, {}, nullptr},
      {" %F (A) DO X", 0, {}, nullptr},
      {" %F IN (A) X", 0, {}, nullptr},
      {" %F IN (A) DO", 0, {}, nullptr},
      {" F IN (A) DO X", 0, {}, nullptr},
      {" %%F IN (A) DO X", 0, {}, nullptr},
      {"", 0, {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    ForLine f;
    const std::string error = parse_for_line(c.tail, f);
    if (c.command == nullptr) {
      EXPECT_EQ(error, "Syntax error");
      continue;
    }
    ASSERT_EQ(error, "");
    EXPECT_EQ(f.variable, c.variable);
    EXPECT_EQ(f.set, c.set);
    EXPECT_EQ(std::string(c.tail).substr(f.command_at), c.command);
  }
}

TEST(CommandParsing, WildcardNamesAsRenAndCopyMakeThem) {
  struct Case {
    const char* pattern;
    const char* name;
    const char* result;
  };
  const Case cases[] = {
      {"*.BAK", "A.TXT", "A.BAK"},
      {"*.*", "README.DOC", "README.DOC"},
      {"X?Z.*", "ABC.TXT", "XBZ.TXT"},
      {"?.*", "ABC.TXT", "A.TXT"},
      {"*.", "A.TXT", "A"},
      {"*", "A.TXT", "A"},
      {"NEW.*", "OLD", "NEW"},
      {"*.B?K", "A.TXT", "A.BXK"},
      {"????????.X", "SHORT.TXT", "SHORT.X"},
      {"A*.*", "BC.TXT", "AC.TXT"},    // a letter stands in the place of the old one
      {"?日.*", "本本.TXT", "本日.TXT"},  // "?" takes a whole double-byte character
      {"*.表", "A.TXT", "A.表"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " " + c.name);
    EXPECT_EQ(wildcard_name(c.pattern, c.name), c.result);
  }
  EXPECT_TRUE(has_wildcards("A*.TXT"));
  EXPECT_FALSE(has_wildcards("表.TXT"));
  EXPECT_EQ(folder_part("SUB\\*.TXT"), "SUB\\");
  EXPECT_EQ(folder_part("C:*.TXT"), "C:");
  EXPECT_EQ(folder_part("C:\\A\\B"), "C:\\A\\");
  EXPECT_EQ(folder_part("表"), "");   // 95h 5Ch: the second byte is no separator
  EXPECT_EQ(name_part("D:\\SAVE\\表"), "表");
}

TEST(CommandParsing, PromptCodes) {
  PromptValues v;
  v.path = "C:\\GAMES";
  v.drive = 'C';
  v.date = "Mon 12-21-2026";
  v.time = "13:05:09.42";
  v.version = "MS-DOS Version 5.00";
  struct Case {
    const char* spec;
    const char* result;
  };
  const Case cases[] = {
      {"$P$G", "C:\\GAMES>"},
      {"$n$g", "C>"},
      {"[$D $T]$_$P$G", "[Mon 12-21-2026 13:05:09.42]\r\nC:\\GAMES>"},
      {"$L$B$Q$$", "<|=$"},
      {"$V", "MS-DOS Version 5.00"},
      {"ab$H", "ab\b \b"},
      {"$E[1m", "\x1b[1m"},
      {"$X$", ""},
      {"表$P", "表C:\\GAMES"},
      {"$表x", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec);
    EXPECT_EQ(expand_prompt(c.spec, v), c.result);
  }
}

}  // namespace
}  // namespace zolt
