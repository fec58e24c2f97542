// How the command interpreter reads the first word of a command line, for
// the programs that check beforehand what a command line would run (the
// menu's editor and filer settings).
#pragma once

#include <string>
#include <string_view>

namespace zolt {

// The commands the interpreter runs itself, which no program search finds
// (its tests hold the list against the interpreter over every MS-DOS
// command name).
inline constexpr std::string_view INTERPRETER_COMMAND_NAMES[] = {
    "ECHO", "CD",     "CHDIR",  "SET",   "PATH",     "GOTO", "SHIFT", "TYPE", "DIR",  "CLS",    "PAUSE",  "EXIT",
    "REM",  "IF",     "CALL",   "COPY",  "DEL",      "ERASE", "REN",  "RENAME", "MD", "MKDIR",  "RD",     "RMDIR",
    "TRUENAME", "FOR", "VER",   "VOL",   "DATE",     "TIME", "PROMPT", "BREAK", "VERIFY", "LH", "LOADHIGH"};

// The program word of a command line: the first word, without leading
// blanks and "@", a quoted word without its quotes.
std::string program_word(std::string_view line);

// Whether word is one of the interpreter's own commands as it reads them
// ("DIR/W", "CD..", "echo." count; case does not matter) or a drive change
// ("A:").
bool names_interpreter_command(std::string_view word);

}  // namespace zolt
