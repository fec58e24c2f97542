// FOR %V IN (set) DO command, and LH / LOADHIGH.
//
// FOR runs the command once for each word of the set, with %V standing for
// it (%%V in a batch file, which the batch expansion has already made %V).
// A word with wildcards stands for the ordinary files it finds, each with
// the folder as the word gives it ("SUB\*.TXT" gives "SUB\A.TXT"); a
// wildcard that finds nothing gives nothing. The value is data: a file
// name holding ">" or "|" never makes a redirection or a pipe. The command
// keeps its own redirections, for each run. With ECHO ON each command is
// shown with the prompt before it runs, as DOS shows it. A FOR inside the
// command is refused ("FOR cannot be nested"); a batch file CALLed from it
// may use FOR of its own. GOTO in the command, or a batch file started
// without CALL, ends the loop.
#include <vector>

#include "platform/console_text.h"
#include "tools/interpreter/command_dos.h"
#include "tools/interpreter/command_parsing.h"

namespace zolt {

int CommandInterpreter::DosCommands::for_line(CommandInterpreter& ci, Text tail, BatchFrame* frame) {
  ForLine f;
  if (const std::string error = parse_for_line(tail.s, f); !error.empty()) {
    ci.say(error);
    return 1;
  }
  if (ci.for_depth_ == ci.depth_) {
    ci.say("FOR cannot be nested");
    return 1;
  }
  std::vector<std::string> values;
  for (const std::string& word : f.set) {
    if (!has_wildcards(word)) {
      values.push_back(word);
      continue;
    }
    const std::string folder = folder_part(word);
    DirSearch search;
    FindEntry entry;
    for (int r = ci.dos_.find_first(word, 0, search, entry); r == dos_error::none; r = ci.dos_.find_next(search, entry)) {
      values.push_back(folder + entry.name);
    }
  }
  const Text command = tail.sub(f.command_at);
  // The command with every %V (the "%" typed or expanded) replaced by the
  // value, which counts as expanded text.
  const auto with_value = [&](const std::string& value) {
    Text out;
    for (std::size_t i = 0; i < command.size(); ++i) {
      if (command.s[i] == '%' && i + 1 < command.size() && command.s[i + 1] == f.variable) {
        out.append(value, false);
        ++i;
        continue;
      }
      out.push(command.s[i], command.typed[i]);
    }
    return out;
  };
  const int outer = ci.for_depth_;
  ci.for_depth_ = ci.depth_;
  int status = 0;
  for (const std::string& value : values) {
    Text line = with_value(value);
    if (ci.echo_on_) ci.out(ci.io_.out, ci.prompt() + visible_controls(line.s) + "\r\n");
    const std::size_t next = frame != nullptr ? frame->next : 0;
    const std::string batch = frame != nullptr ? frame->host_path : std::string();
    status = ci.execute(std::move(line), frame, false);
    if (ci.exit_) break;
    if (frame != nullptr && (frame->next != next || frame->ended || frame->host_path != batch)) break;
  }
  ci.for_depth_ = outer;
  return status;
}

int CommandInterpreter::DosCommands::loadhigh(CommandInterpreter& ci, Text tail, BatchFrame* frame) {
  // LH [/L:region[,size][;...]] [/S] program: the program runs; the host
  // has no upper memory to place it in.
  std::size_t pos = 0;
  for (;;) {
    while (tail.blank(pos)) ++pos;
    if (!tail.is(pos, '/')) break;
    while (pos < tail.size() && !tail.blank(pos)) ++pos;
  }
  if (pos >= tail.size()) return 0;
  return ci.execute(tail.sub(pos), frame, false);
}

}  // namespace zolt
