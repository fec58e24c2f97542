// Inside the command interpreter: the marked line text and the batch frame,
// shared by command_interpreter.cpp, batch_runner.cpp and command_builtins.cpp.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/interpreter/command_interpreter.h"

namespace zolt {

// A line whose every byte is marked: typed (written in the line or the batch
// file) or expanded (the value of a %-expansion). Only typed bytes can be
// operators (">", "<", quotes that hide them, "==", the blanks that end an
// IF operand).
struct CommandInterpreter::Text {
  std::string s;
  std::vector<bool> typed;

  std::size_t size() const { return s.size(); }
  void push(char c, bool is_typed) {
    s.push_back(c);
    typed.push_back(is_typed);
  }
  void append(const std::string& bytes, bool is_typed) {
    for (char c : bytes) push(c, is_typed);
  }
  bool is(std::size_t i, char c) const { return i < s.size() && typed[i] && s[i] == c; }
  bool blank(std::size_t i) const { return i < s.size() && (s[i] == ' ' || s[i] == '\t'); }
  bool typed_blank(std::size_t i) const { return blank(i) && typed[i]; }
  Text sub(std::size_t from, std::size_t to = std::string::npos) const {
    Text t;
    if (from > s.size()) from = s.size();
    if (to > s.size()) to = s.size();
    if (to < from) to = from;
    t.s = s.substr(from, to - from);
    t.typed.assign(typed.begin() + static_cast<std::ptrdiff_t>(from),
                   typed.begin() + static_cast<std::ptrdiff_t>(to));
    return t;
  }
  static Text all_typed(const std::string& line) {
    Text t;
    t.append(line, true);
    return t;
  }
};

struct CommandInterpreter::BatchFrame {
  std::string host_path;
  std::vector<std::string> lines;
  std::size_t next = 0;
  std::vector<std::string> params;   // %0 first, as given (quotes kept)
  std::size_t shift = 0;
  bool ended = false;                // GOTO to a missing label
};

// A command of the interpreter: its name and what runs it. Exactly one of
// the two handlers is set.
struct CommandInterpreter::Builtin {
  // A command run with its redirections in place: the text after its name
  // as typed, less the redirections, and its arguments.
  struct Call {
    const std::string& tail;
    const std::vector<std::string>& args;
    BatchFrame* frame;
  };

  const char* name;
  // Takes the text after the name apart itself, before any redirection or
  // argument is taken out (REM, IF, CALL).
  int (*on_line)(CommandInterpreter& ci, Text tail, BatchFrame* frame);
  int (*run)(CommandInterpreter& ci, const Call& call);
};

struct CommandInterpreter::Redirection {
  char kind = '>';                   // '>' create, 'a' append, '<' input
  std::string target;
};

// Splits text into arguments at blanks; double quotes group (raw keeps
// them, cooked drops them). Used after the redirections are taken out.
void split_arguments(const std::string& text, std::vector<std::string>& raw,
                     std::vector<std::string>& cooked);

// Upper-cases ASCII letters only.
std::string upper_word(const std::string& s);

// The drive letter (upper case) that a path begins with ("a:X" gives 'A'),
// else the current drive's.
char drive_letter_of(const std::string& path, int current_drive);

}  // namespace zolt
