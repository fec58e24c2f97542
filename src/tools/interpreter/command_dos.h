// Inside the command interpreter: the DOS commands of MS-DOS 5/6 COMMAND
// beyond the batch language (COPY, DEL and ERASE, REN and RENAME, MD, RD,
// TRUENAME, FOR, VER, VOL, DATE, TIME, PROMPT, BREAK, VERIFY, LH and
// LOADHIGH), one file a family: command_copy.cpp, command_files.cpp,
// command_for.cpp, command_system.cpp. Their arguments are taken apart by
// command_parsing.h; every file is reached through the host layer (Dos), so
// nothing leaves its drive.
#pragma once

#include <optional>
#include <string>

#include "tools/interpreter/command_internal.h"

namespace zolt {

struct CommandInterpreter::DosCommands {
  using Call = Builtin::Call;

  static int copy(CommandInterpreter& ci, const Call& call);
  static int del(CommandInterpreter& ci, const Call& call);
  static int ren(CommandInterpreter& ci, const Call& call);
  static int md(CommandInterpreter& ci, const Call& call);
  static int rd(CommandInterpreter& ci, const Call& call);
  static int truename(CommandInterpreter& ci, const Call& call);
  static int ver(CommandInterpreter& ci, const Call& call);
  static int vol(CommandInterpreter& ci, const Call& call);
  static int date(CommandInterpreter& ci, const Call& call);
  static int time(CommandInterpreter& ci, const Call& call);
  static int prompt(CommandInterpreter& ci, const Call& call);
  static int break_state(CommandInterpreter& ci, const Call& call);
  static int verify_state(CommandInterpreter& ci, const Call& call);
  // Take their line apart themselves: the command after DO, or after LH,
  // keeps its own redirections.
  static int for_line(CommandInterpreter& ci, Text tail, BatchFrame* frame);
  static int loadhigh(CommandInterpreter& ci, Text tail, BatchFrame* frame);

  // The prompt as PROMPT's text (or $P$G) gives it now.
  static std::string prompt_text(const CommandInterpreter& ci);

  // -- shared by the commands ----------------------------------------------
  // A drive's trouble (not ready, write-protected, no such drive) as
  // report_drive_error words it; other errors as fallback says them.
  static void drive_error(const CommandInterpreter& ci, int error, const std::string& path, bool writing,
                          const std::string& fallback);
  // A question answered with a line ("Are you sure (Y/N)?"): the answer,
  // or nullopt at the end of the input. Input that is not a terminal is
  // shown after the question, as DOS echoes what it reads.
  static std::optional<std::string> ask_line(CommandInterpreter& ci, const std::string& question);
  // A question answered with one of keys (upper case; letters are taken in
  // either case): the key, or 0 at the end of the input.
  static char ask_key(CommandInterpreter& ci, const std::string& question, const std::string& keys);

  struct Copier;   // command_copy.cpp
};

}  // namespace zolt
