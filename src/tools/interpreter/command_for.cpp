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
    // Only the names count here: the search that gives no more (no stat
    // of a plain file) is the one asked for.
    const std::string folder = folder_part(word);
    std::vector<std::string> names;
    ci.dos_.find_names(word, 0, names);
    values.reserve(values.size() + names.size());
    for (const std::string& name : names) values.push_back(folder + name);
  }
  const Text command = tail.sub(f.command_at);
  // The command cut at each %V (the "%" typed or expanded); each run puts
  // the value between the pieces, as expanded text.
  std::vector<Text> pieces(1);
  for (std::size_t i = 0; i < command.size(); ++i) {
    if (command.s[i] == '%' && i + 1 < command.size() && command.s[i + 1] == f.variable) {
      pieces.emplace_back();
      ++i;
      continue;
    }
    pieces.back().push(command.s[i], command.typed[i]);
  }
  std::size_t piece_bytes = 0;
  for (const Text& piece : pieces) piece_bytes += piece.size();
  const auto with_value = [&](const std::string& value) {
    Text out;
    const std::size_t length = piece_bytes + (pieces.size() - 1) * value.size();
    out.s.reserve(length);
    out.typed.reserve(length);
    for (std::size_t k = 0; k < pieces.size(); ++k) {
      if (k > 0) {
        out.s += value;
        out.typed.insert(out.typed.end(), value.size(), false);
      }
      out.s += pieces[k].s;
      out.typed.insert(out.typed.end(), pieces[k].typed.begin(), pieces[k].typed.end());
    }
    return out;
  };
  // True when the line can be nothing but ECHO writing to standard output:
  // no typed pipe or redirection, and the word ECHO with a blank, a dot or
  // the end after it. Its output may be held back (hold_output), since no
  // program, question or other file comes between it and the next line's.
  const auto only_echo = [](const Text& line) {
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line.is(i, '|') || line.is(i, '<') || line.is(i, '>')) return false;
    }
    std::size_t pos = 0;
    while (line.blank(pos) || line.is(pos, '@')) ++pos;
    if (pos + 4 > line.size()) return false;
    for (std::size_t k = 0; k < 4; ++k) {
      // ASCII letters in either case: only a letter gives "ECHO" this way.
      if ((static_cast<unsigned char>(line.s[pos + k]) & 0xDF) != static_cast<unsigned char>("ECHO"[k])) return false;
    }
    return pos + 4 == line.size() || line.blank(pos + 4) || line.s[pos + 4] == '.';
  };
  const int outer = ci.for_depth_;
  ci.for_depth_ = ci.depth_;
  int status = 0;
  for (const std::string& value : values) {
    Text line = with_value(value);
    if (only_echo(line)) {
      ci.hold_output(ci.io_.out);
    } else {
      ci.release_output();
    }
    if (ci.echo_on_) ci.out(ci.io_.out, ci.prompt() + visible_controls(line.s) + "\r\n");
    const std::size_t next = frame != nullptr ? frame->next : 0;
    const std::string batch = frame != nullptr ? frame->host_path : std::string();
    status = ci.execute(std::move(line), frame, false);
    if (ci.exit_) break;
    if (frame != nullptr && (frame->next != next || frame->ended || frame->host_path != batch)) break;
  }
  ci.release_output();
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
