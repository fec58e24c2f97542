// FIND, SORT and CHOICE: their switches, their output, and the real
// programs found by COMMAND before the host's own find and sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/sjis.h"
#include "tools/programs/choice.h"
#include "tools/programs/find.h"
#include "tools/programs/sort.h"
#include "tools/tools_fixture.h"

namespace zolt::test {
namespace {

TEST(Filters, SwitchesOfFindSortAndChoice) {
  FindRequest find;
  EXPECT_EQ(parse_find_arguments({"/v", "/C", "/N", "/i", "\"two words\"", "A.TXT", "B.TXT"}, find), "");
  EXPECT_TRUE(find.invert && find.count && find.numbers && find.ignore_case);
  EXPECT_EQ(find.text, "two words");
  EXPECT_EQ(find.files, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(parse_find_arguments({"/C"}, find), "FIND: Parameter format not correct");
  EXPECT_EQ(parse_find_arguments({"/X", "a"}, find), "FIND: Invalid switch - /X");

  SortRequest sort;
  EXPECT_EQ(parse_sort_arguments({"/R", "/+12", "IN.TXT"}, sort), "");
  EXPECT_TRUE(sort.reverse);
  EXPECT_EQ(sort.column, 12u);
  EXPECT_EQ(sort.file, "IN.TXT");
  EXPECT_EQ(parse_sort_arguments({"/+0"}, sort), "SORT: Invalid switch - /+0");
  EXPECT_EQ(parse_sort_arguments({"/+x"}, sort), "SORT: Invalid switch - /+x");
  EXPECT_EQ(parse_sort_arguments({"A", "B"}, sort), "SORT: Too many parameters - B");

  struct ChoiceCase {
    std::vector<std::string> args;
    std::string prompt;   // or the message
  };
  const std::vector<ChoiceCase> cases = {
      {{}, "[Y,N]?"},
      {{"/C:abc", "Pick", "one"}, "Pick one[A,B,C]?"},
      {{"/Cxy", "/S", "Go"}, "Go[x,y]?"},
      {{"/N", "/C:12", "Number:"}, "Number:"},
      {{"/T:N,05", "Sure"}, "Sure[Y,N]?"},
      {{"/Tn,5"}, "[Y,N]?"},
      {{"/C:"}, "CHOICE: invalid choice switch syntax. Expected form: /C[:]choices"},
      {{"/T:N"}, "CHOICE: Incorrect timeout syntax.  Expected form Tc,nn or T:c,nn"},
      {{"/T:N,100"}, "CHOICE: Incorrect timeout syntax.  Expected form Tc,nn or T:c,nn"},
      {{"/C:AB", "/T:C,1"}, "CHOICE: Timeout default not in specified (or default) choices."},
      {{"/S", "/T:y,1"}, "CHOICE: Timeout default not in specified (or default) choices."},
      {{"/Q"}, "Invalid switch - /Q"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.prompt);
    ChoiceRequest request;
    const std::string error = parse_choice_arguments(c.args, request);
    EXPECT_EQ(error.empty() ? choice_prompt(request) : error, c.prompt);
  }
  ChoiceRequest timed;
  ASSERT_EQ(parse_choice_arguments({"/T:N,05"}, timed), "");
  EXPECT_EQ(timed.default_key, 'N');
  EXPECT_EQ(timed.timeout_seconds, 5);
  EXPECT_EQ(choice_index(timed, 'n'), 2);
}

TEST(Filters, FindCountsNumbersAndNeverMatchesASecondByte) {
  const std::string text = "Apple\r\nbanana\nアイウ\r\napple pie\r\n\x1a" "after the end\r\n";
  FindRequest r;
  long matches = 0;
  r.text = "apple";
  EXPECT_EQ(find_lines(text, r, matches), "apple pie\r\n");
  r.ignore_case = true;
  r.numbers = true;
  EXPECT_EQ(find_lines(text, r, matches), "[1]Apple\r\n[4]apple pie\r\n");
  EXPECT_EQ(matches, 2);
  r = FindRequest{};
  r.text = "A";   // the second byte of ア is 41h
  EXPECT_EQ(find_lines(text, r, matches), "Apple\r\n");
  r.text = "ア";
  EXPECT_EQ(find_lines(text, r, matches), "アイウ\r\n");
  r = FindRequest{};
  r.invert = r.count = true;   // FIND /V /C "" counts the lines
  EXPECT_EQ(find_lines(text, r, matches), "");
  EXPECT_EQ(matches, 4);
}

TEST(Filters, SortOrdersLikeDosOnRandomText) {
  // Lines of ASCII letters in both cases, digits, half-width katakana and
  // double-byte characters (some with the second bytes 5Ch and 61h-7Ah).
  const std::vector<std::string> pieces = {"a", "B", "b", "Z", "1", "~", " ", "ｱ", "ｶ", "日", "表", "ソ", "ア", "ぁ", "ー"};
  std::mt19937 random(26);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> lines;
    const int count = static_cast<int>(random() % 30);
    std::string input;
    for (int i = 0; i < count; ++i) {
      std::string line;
      const int length = static_cast<int>(random() % 6);
      for (int k = 0; k < length; ++k) line += pieces[random() % pieces.size()];
      lines.push_back(line);
      input += line + (random() % 2 ? "\r\n" : "\n");
    }
    SortRequest r;
    r.reverse = random() % 2;
    r.column = 1 + random() % 3;
    const std::string sorted = sort_text(input, r);
    // The expected order: the folded key from the column, unsigned bytes,
    // equal keys in their first order.
    const auto key = [&](const std::string& l) {
      std::string folded;
      for (std::size_t i = 0; i < l.size(); i += sjis::char_length(l, i)) {
        const std::size_t n = sjis::char_length(l, i);
        folded += n == 1 ? sjis::upper_ascii(l.substr(i, 1)) : l.substr(i, n);
      }
      return folded.size() < r.column ? std::string() : folded.substr(r.column - 1);
    };
    std::vector<std::string> expected = lines;
    std::stable_sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
      const std::string x = key(a), y = key(b);
      const bool less = std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                                     [](char p, char q) { return static_cast<unsigned char>(p) < static_cast<unsigned char>(q); });
      const bool more = std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end(),
                                                     [](char p, char q) { return static_cast<unsigned char>(p) < static_cast<unsigned char>(q); });
      return r.reverse ? more : less;
    });
    std::string want;
    for (const std::string& l : expected) want += l + "\r\n";
    ASSERT_EQ(sorted, want) << "round " << round;
  }
  // Shift-JIS order: the half-width katakana (A1h-DFh) fall between the
  // double-byte characters of 81h-9Fh (ア, 日) and those of E0h-FCh (漾).
  EXPECT_EQ(sort_text("漾\r\n日\r\nア\r\nｱ\r\nb\r\nA\r\n", SortRequest{}), "A\r\nb\r\nア\r\n日\r\nｱ\r\n漾\r\n");
}

TEST(Filters, CommandFindsOurFiltersBeforeTheHostsFindAndSort) {
  ToolDrives drives;
  drives.tree.write("c/F.TXT", "pear\r\nApple\r\nfig\r\n");
  drives.tree.write("c/T.BAT", "@ECHO OFF\r\nTYPE F.TXT | SORT\r\nfind /i \"APPLE\" F.TXT\r\n"
                               "IF ERRORLEVEL 1 ECHO wrong\r\nFIND \"kiwi\" F.TXT NONE.TXT\r\n"
                               "IF ERRORLEVEL 1 ECHO none\r\nSORT /R < F.TXT | FIND /N \"p\"\r\n"
                               "CHOICE /C:ABC /N Which? < F.TXT\r\nIF ERRORLEVEL 1 ECHO choice %1\r\n");
  drives.tree.write("c/K.TXT", "xb");
  Outcome run = drives.command("T.BAT");
  EXPECT_EQ(run.out, "Apple\r\nfig\r\npear\r\n\r\n---------- F.TXT\r\nApple\r\n\r\n---------- F.TXT\r\nnone\r\n"
                     "[1]pear\r\n[3]Apple\r\nWhich?A\r\nchoice \r\n");
  EXPECT_EQ(run.err, "File not found - NONE.TXT\r\n");
  // CHOICE's key is its ERRORLEVEL; a key not in the list is passed over.
  drives.tree.write("c/C.BAT", "@ECHO OFF\r\nCHOICE /C:ABC Go < K.TXT\r\nIF ERRORLEVEL 3 GOTO C\r\n"
                               "IF ERRORLEVEL 2 ECHO two\r\nGOTO END\r\n:C\r\nECHO three\r\n:END\r\n");
  EXPECT_EQ(drives.command("C.BAT").out, "Go[A,B,C]?B\r\ntwo\r\n");
  // The end of the input with a default to take after the time.
  EXPECT_EQ(drives.command("CHOICE /T:Y,0 Now").out, "Now[Y,N]?Y\r\n");
  EXPECT_EQ(drives.command("CHOICE /T:N,0 Now").status, 2);
}

}  // namespace
}  // namespace zolt::test
