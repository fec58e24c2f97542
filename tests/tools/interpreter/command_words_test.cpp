// The first word of a command line as the menu reads it before it starts a
// tool, against the interpreter itself: every command the list names is one
// the interpreter runs, and the interpreter's other words are programs for
// both.
#include "platform/command_words.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/interpreter/command_interpreter.h"

namespace zolt {
namespace {

TEST(CommandWords, TheListedCommandsAreTheInterpretersOwn) {
  for (std::string_view name : INTERPRETER_COMMAND_NAMES) {
    EXPECT_TRUE(is_interpreter_command(std::string(name))) << name;
    EXPECT_TRUE(names_interpreter_command(name)) << name;
  }
  // Every command name of MS-DOS 6, internal or a program, and words that
  // only begin like one: the list and the interpreter agree on each.
  for (const char* word :
       {"APPEND", "ASSIGN", "ATTRIB", "BREAK", "CALL",    "CD",      "CHCP",     "CHDIR",  "CHKDSK", "CHOICE",
        "CLS",    "COMMAND", "COPY",  "CTTY",  "DATE",    "DEBUG",   "DEFRAG",   "DEL",    "DELTREE", "DIR",
        "DISKCOPY", "DOSKEY", "ECHO", "EDIT",  "ERASE",   "EXIT",    "EXPAND",   "FC",     "FDISK",  "FIND",
        "FOR",    "FORMAT",  "GOTO",  "IF",    "KEYB",    "LABEL",   "LH",       "LOADHIGH", "MD",   "MEM",
        "MKDIR",  "MODE",    "MORE",  "MOVE",  "PATH",    "PAUSE",   "PRINT",    "PROMPT", "RD",     "REM",
        "REN",    "RENAME",  "REPLACE", "RMDIR", "SET",   "SETVER",  "SHIFT",    "SORT",   "SUBST",  "SYS",
        "TIME",   "TREE",    "TRUENAME", "TYPE", "UNDELETE", "VER",  "VERIFY",   "VOL",    "XCOPY",  "ECHOES",
        "DIRS",   "VZ"}) {
    EXPECT_EQ(names_interpreter_command(word), is_interpreter_command(word)) << word;
  }
}

TEST(CommandWords, ProgramWordAndTheCommandsAsTheInterpreterReadsThem) {
  struct Case { const char* line; const char* word; bool command; };
  const Case cases[] = {
      {"VZ C:\\GAME\\AUTOEXEC.GAM", "VZ", false},
      {"  @vi   x", "vi", false},
      {"\"C:\\MY TOOLS\\FD\" /X", "C:\\MY TOOLS\\FD", false},
      {"dir/w", "dir/w", true},
      {"CD..", "CD..", true},
      {"echo.", "echo.", true},
      {"A:", "A:", true},
      {"DIR>NUL", "DIR", true},
      {"FD|MORE", "FD", false},
      {"", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program_word(c.line), c.word) << c.line;
    EXPECT_EQ(names_interpreter_command(program_word(c.line)), c.command) << c.line;
  }
}

}  // namespace
}  // namespace zolt
