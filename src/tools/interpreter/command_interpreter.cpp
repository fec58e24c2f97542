#include "tools/interpreter/command_interpreter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/dos_text.h"
#include "platform/interrupts.h"
#include "platform/sjis.h"
#include "platform/write_all.h"
#include "tools/dos_runner/dos_runner.h"
#include "tools/interpreter/command_dos.h"

namespace zolt {

namespace {

// A character that may follow an internal command's name without a blank,
// as in "CD..", "CD\", "ECHO.", "DIR/W".
bool name_delimiter(char c) { return std::strchr(" \t.\\/,;=+<>|", c) != nullptr; }

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool ends_with_bat(const std::string& path) {
  if (path.size() < 4) return false;
  return upper_word(path.substr(path.size() - 4)) == ".BAT";
}

}  // namespace

std::string upper_word(const std::string& s) { return sjis::upper_ascii(s); }

void split_arguments(const std::string& text, std::vector<std::string>& raw,
                     std::vector<std::string>& cooked) {
  raw.clear();
  cooked.clear();
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= n) break;
    bool quoted = false;
    std::string r, c;
    while (i < n && (quoted || (text[i] != ' ' && text[i] != '\t'))) {
      if (text[i] == '"') {
        quoted = !quoted;
        r.push_back('"');
      } else {
        r.push_back(text[i]);
        c.push_back(text[i]);
      }
      ++i;
    }
    raw.push_back(r);
    cooked.push_back(c);
  }
}

CommandInterpreter::CommandInterpreter(Dos& dos, SpawnIo io)
    : dos_(dos), io_(io), console_(io), own_folder_(own_program_folder()), dos_session_(io) {}

// Messages go where DOS writes them: standard output, so "> LOG" keeps them.
// A name quoted in one shows its control bytes, so the message stays one line.
void CommandInterpreter::say(const std::string& sjis) const { out(io_.out, visible_controls(sjis) + "\r\n"); }

void CommandInterpreter::out(int fd, const std::string& sjis) const {
  if (held_fd_ >= 0) {
    if (fd == held_fd_) {
      held_ += held_form_.terminal ? console_bytes(sjis, held_form_) : sjis;
      // Your figure: 64 KiB, a few thousand lines at a time.
      if (held_.size() >= 64 * 1024) write_held();
      return;
    }
    write_held();   // what was held comes first
  }
  const int error = console_write(fd, sjis);
  if (error != 0 && write_error_ == 0) write_error_ = error;
}

void CommandInterpreter::write_held() const {
  if (held_.empty()) return;
  const int error = write_all(held_fd_, held_);
  if (error != 0 && write_error_ == 0) write_error_ = error;
  held_.clear();
}

void CommandInterpreter::hold_output(int fd) const {
  if (fd == held_fd_) return;
  write_held();
  held_fd_ = fd;
  if (fd >= 0) held_form_ = console_form(fd);
}

void CommandInterpreter::release_output() const { hold_output(-1); }

std::string CommandInterpreter::current_location() const {
  int drive = dos_.current_drive();
  std::string loc(1, static_cast<char>('A' + drive));
  loc += ":\\";
  loc += visible_controls(dos_.current_directory(drive));
  return loc;
}

// The prompt as PROMPT's text gives it ($P$G when it is not set).
std::string CommandInterpreter::prompt() const { return DosCommands::prompt_text(*this); }

int CommandInterpreter::run_line(const std::string& line) {
  const bool top = depth_ == 0;
  int status = execute(Text::all_typed(line), nullptr, false);
  if (top) echo_on_ = true;   // the prompt always echoes again
  return status;
}

int CommandInterpreter::interactive() {
  std::string line;
  for (;;) {
    out(io_.out, "\r\n" + prompt());
    const int read = console_read_line_or_interrupt(io_.in, line);
    if (read < 0) {
      // Ctrl+C: what was typed goes, a new prompt comes.
      take_interrupt();
      continue;
    }
    if (read == 0) {
      out(io_.out, "\r\n");
      break;
    }
    run_line(line);
    // Ctrl+C that ended the line, or came while a command of ours ran,
    // ends nothing more at the prompt.
    interrupted_ = false;
    cancelled_ = false;
    take_interrupt();
    if (exit_) break;
  }
  return 0;
}

int CommandInterpreter::execute(Text line, BatchFrame* frame, bool called) {
  std::size_t pos = 0;
  while (line.blank(pos) || line.is(pos, '@')) ++pos;
  if (pos >= line.size()) return 0;
  if (line.is(pos, ':')) return 0;   // a label

  std::vector<Text> stages = split_pipe(line.sub(pos));
  if (stages.size() > 1) return run_pipe(stages, frame);

  // Redirections written before the command ("> F ECHO x") act as if they
  // followed it; they are moved behind it without a blank, so ECHO prints
  // no blank of theirs.
  if (line.is(pos, '>') || line.is(pos, '<')) {
    Text redirections;
    while (line.is(pos, '>') || line.is(pos, '<')) {
      std::size_t end = pos + 1;
      if (line.is(end, '>')) ++end;
      while (line.blank(end)) ++end;
      bool quoted = false;
      while (end < line.size()) {
        if (line.is(end, '"')) quoted = !quoted;
        if (!quoted && (line.typed_blank(end) || line.is(end, '>') || line.is(end, '<'))) break;
        ++end;
      }
      Text part = line.sub(pos, end);
      redirections.append(part.s, true);
      for (std::size_t k = 0; k < part.size(); ++k)
        redirections.typed[redirections.size() - part.size() + k] = part.typed[k];
      pos = end;
      while (line.blank(pos)) ++pos;
    }
    Text command = line.sub(pos);
    // ">F" alone makes F empty, as on DOS.
    if (command.size() == 0) return run_command(std::string(), redirections, frame, called, true);
    std::size_t quotes = 0;
    for (std::size_t k = 0; k < command.size(); ++k) quotes += command.is(k, '"') ? 1 : 0;
    if (quotes % 2 == 1) command.push('"', true);   // an open quote would take them in
    for (std::size_t k = 0; k < redirections.size(); ++k)
      command.push(redirections.s[k], redirections.typed[k]);
    line = std::move(command);
    pos = 0;
  }

  // The command word: a run of letters names a command of the interpreter
  // when a blank, the end or a delimiter follows it.
  std::size_t letters = pos;
  while (letters < line.size() && ascii_letter(line.s[letters])) ++letters;
  const std::string name = upper_word(line.s.substr(pos, letters - pos));
  const bool at_end = letters >= line.size();
  const char next = at_end ? ' ' : line.s[letters];

  if (name.size() == 1 && next == ':' && !called) {
    std::size_t after = letters + 1;
    if (after >= line.size() || line.blank(after)) return cmd_drive(name);
  }
  const Builtin* builtin = find_builtin(name);
  if (builtin != nullptr && (at_end || name_delimiter(next))) {
    Text tail = line.sub(letters);
    if (builtin->on_line != nullptr) return builtin->on_line(*this, tail, frame);
    return run_command(name, tail, frame, called, true);
  }

  // A program: the word runs to a blank or a redirection; quotes group.
  std::size_t end = pos;
  bool quoted = false;
  std::string word;
  while (end < line.size()) {
    if (line.is(end, '"')) {
      quoted = !quoted;
      ++end;
      continue;
    }
    if (!quoted && (line.blank(end) || line.is(end, '>') || line.is(end, '<'))) break;
    word.push_back(line.s[end]);
    ++end;
  }
  return run_command(word, line.sub(end), frame, called, false);
}

int CommandInterpreter::execute_if(Text rest, BatchFrame* frame) {
  std::size_t pos = 0;
  auto skip_blanks = [&] {
    while (rest.blank(pos)) ++pos;
  };
  // Reads an operand that ends at a typed blank (expanded blanks belong to
  // it); typed quotes group and are dropped when strip_quotes is set.
  auto operand = [&](bool strip_quotes) {
    std::string value;
    bool quoted = false;
    while (pos < rest.size()) {
      if (rest.is(pos, '"')) {
        quoted = !quoted;
        if (!strip_quotes) value.push_back('"');
        ++pos;
        continue;
      }
      if (!quoted && rest.typed_blank(pos)) break;
      value.push_back(rest.s[pos]);
      ++pos;
    }
    return value;
  };
  auto keyword = [&](const char* word) {
    std::size_t len = std::strlen(word);
    if (pos + len > rest.size()) return false;
    for (std::size_t i = 0; i < len; ++i) {
      if (!rest.typed[pos + i]) return false;
    }
    if (upper_word(rest.s.substr(pos, len)) != word) return false;
    if (pos + len < rest.size() && !rest.typed_blank(pos + len)) return false;
    pos += len;
    return true;
  };

  skip_blanks();
  bool negate = false;
  if (keyword("NOT")) {
    negate = true;
    skip_blanks();
  }
  bool condition = false;
  if (keyword("EXIST")) {
    skip_blanks();
    std::string path = operand(true);
    if (path.empty()) {
      say("Syntax error");
      return 1;
    }
    condition = path_exists(path);
  } else if (keyword("ERRORLEVEL")) {
    skip_blanks();
    std::string number = operand(true);
    if (number.empty() || number.size() > 5 ||
        number.find_first_not_of("0123456789") != std::string::npos) {
      say("Syntax error");
      return 1;
    }
    condition = errorlevel_ >= std::stoi(number);
  } else {
    // string1==string2: the left side runs to the typed "==".
    std::string left;
    bool quoted = false;
    while (pos < rest.size()) {
      if (rest.is(pos, '"')) quoted = !quoted;
      if (!quoted && rest.is(pos, '=') && rest.is(pos + 1, '=')) break;
      left.push_back(rest.s[pos]);
      ++pos;
    }
    if (pos >= rest.size()) {
      say("Syntax error");
      return 1;
    }
    while (!left.empty() && (left.back() == ' ' || left.back() == '\t')) left.pop_back();
    while (rest.is(pos, '=')) ++pos;
    skip_blanks();
    std::string right = operand(false);
    condition = left == right;
  }
  skip_blanks();
  if (pos >= rest.size()) {
    say("Syntax error");
    return 1;
  }
  if (condition != negate) return execute(rest.sub(pos), frame, false);
  return 0;
}

// The stages of "A | B | C": the line splits at each typed "|" outside
// typed quotes (the second byte 7Ch of a double-byte character is none).
std::vector<CommandInterpreter::Text> CommandInterpreter::split_pipe(const Text& line) {
  std::vector<Text> stages;
  std::size_t from = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); i += sjis::char_length(line.s, i)) {
    if (line.is(i, '"')) quoted = !quoted;
    if (!quoted && line.is(i, '|')) {
      stages.push_back(line.sub(from, i));
      from = i + 1;
    }
  }
  stages.push_back(line.sub(from));
  return stages;
}

// A pipe runs its stages one after the other through temporary files (as
// COMMAND.COM does): each stage's standard output is written to a file that
// is unlinked at once and becomes the next stage's standard input. A
// stage runs to its end (a batch file in it is run as with CALL); the
// status is the last stage's. Every write to a stage's file is checked, the
// interpreter's own, the DOS runner's and (copied through a pipe of the
// interpreter, see ProgramStart::copy_output_to) a program's: a stage whose
// output was cut short (a full temporary folder) ends the pipe there, and
// the next stage never runs on part of it.
int CommandInterpreter::run_pipe(const std::vector<Text>& stages, BatchFrame* frame) {
  for (const Text& stage : stages) {
    bool empty = true;
    for (std::size_t i = 0; i < stage.size() && empty; ++i) empty = stage.blank(i);
    if (empty) {
      say("Syntax error");
      return 1;
    }
  }
  const SpawnIo saved = io_;
  int input = -1;
  int status = 0;
  for (std::size_t k = 0; k < stages.size() && !exit_; ++k) {
    const bool last = k + 1 == stages.size();
    int output = -1;
    if (!last) {
      output = pipe_file();
      if (output < 0) {
        if (input >= 0) ::close(input);
        io_ = saved;
        say("Intermediate file error during pipe");
        return 1;
      }
    }
    io_ = saved;
    if (input >= 0) io_.in = input;
    if (output >= 0) io_.out = output;
    write_error_ = 0;
    const int outer_pipe = pipe_output_;
    pipe_output_ = output;
    status = execute(stages[k], frame, true);
    pipe_output_ = outer_pipe;
    if (!last && write_error_ != 0) {
      // The left side could not write all its output: the right side is
      // not run on half of it.
      io_ = saved;
      report_write_error(write_error_, '\0');
      write_error_ = 0;
      errorlevel_ = 1;
      status = 1;
      if (input >= 0) ::close(input);
      ::close(output);
      return status;
    }
    if (input >= 0) ::close(input);
    input = output;
    if (input >= 0) ::lseek(input, 0, SEEK_SET);
  }
  if (input >= 0) ::close(input);
  io_ = saved;
  return status;
}

int CommandInterpreter::pipe_file() const {
  const char* dir = std::getenv("TMPDIR");
  std::string templ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/zolt-pipe-XXXXXX";
  int fd = ::mkostemp(templ.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(templ.c_str());
  return fd;
}

// A write through a redirection or a pipe failed: said as DOS says it, on
// the interpreter's own console (the file cannot take it). letter is the
// drive written to, or 0 for a pipe's temporary file.
void CommandInterpreter::report_write_error(int error, char letter) const {
  std::string text;
  if (error == ENOSPC || error == EFBIG || error == EDQUOT) {
    text = "Insufficient disk space";
  } else if (letter == '\0') {
    text = "Intermediate file error during pipe";
  } else {
    text = std::string("Write fault error writing drive ") + letter;
  }
  console_write(console_.out, text + "\r\n");
}

bool CommandInterpreter::path_exists(const std::string& path) const {
  int error = 0;
  auto resolved = dos_.resolve(path, &error);
  if (!resolved) return false;
  if (resolved->is_device) return true;   // "DIR\NUL": the folder exists
  DirSearch search;
  FindEntry found;
  // Ordinary files only: hidden and system files are not found, as on DOS.
  return dos_.find_first(path, 0, search, found) == 0;
}

int CommandInterpreter::run_command(const std::string& word, Text tail, BatchFrame* frame,
                                    bool called, bool internal) {
  // Redirections: only typed ">", ">>" and "<" outside typed quotes count.
  std::vector<Redirection> redirections;
  Text rest;
  bool quoted = false;
  std::size_t i = 0;
  while (i < tail.size()) {
    if (tail.is(i, '"')) quoted = !quoted;
    if (!quoted && (tail.is(i, '>') || tail.is(i, '<'))) {
      Redirection r;
      r.kind = tail.s[i] == '<' ? '<' : '>';
      ++i;
      if (r.kind == '>' && tail.is(i, '>')) {
        r.kind = 'a';
        ++i;
      }
      while (tail.blank(i)) ++i;
      bool target_quoted = false;
      while (i < tail.size()) {
        if (tail.is(i, '"')) {
          target_quoted = !target_quoted;
          ++i;
          continue;
        }
        if (!target_quoted &&
            (tail.typed_blank(i) || tail.is(i, '>') || tail.is(i, '<')))
          break;
        r.target.push_back(tail.s[i]);
        ++i;
      }
      if (r.target.empty()) {
        say("Syntax error");
        return 1;
      }
      redirections.push_back(r);
      continue;
    }
    rest.push(tail.s[i], tail.typed[i]);
    ++i;
  }

  // Open them; the last of each direction wins, as on DOS.
  SpawnIo saved = io_;
  SpawnIo io = io_;
  std::vector<int> opened;
  int written_drive = -1;   // the drive of the file that takes the output
  auto close_opened = [&] {
    for (int fd : opened) ::close(fd);
  };
  for (const Redirection& r : redirections) {
    int error = 0;
    auto resolved = dos_.resolve(r.target, &error);
    int fd = -1;
    if (!resolved) {
      if (error == dos_error::path_not_found) {
        say(r.kind == '<' ? "File not found - " + r.target : "File creation error - " + r.target);
      } else {
        char letter = r.target.size() >= 2 && r.target[1] == ':'
                          ? static_cast<char>(std::toupper(static_cast<unsigned char>(r.target[0])))
                          : static_cast<char>('A' + dos_.current_drive());
        report_drive_error(error, letter, r.kind != '<');
      }
      close_opened();
      return 1;
    }
    if (resolved->is_device) {
      if (resolved->host_path.empty()) {   // CON: the interpreter's own console
        if (r.kind == '<') {
          io.in = saved.in;
        } else {
          io.out = saved.out;
          written_drive = -1;
        }
        continue;
      }
      fd = ::open(resolved->host_path.c_str(), (r.kind == '<' ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    } else {
      // Only plain files: a folder cannot take text, and opening a pipe or a
      // device node could wait for ever.
      struct stat st {};
      bool exists = ::stat(resolved->host_path.c_str(), &st) == 0;
      if (exists && !S_ISREG(st.st_mode)) {
        say(r.kind == '<' ? "File not found - " + r.target : "File creation error - " + r.target);
        close_opened();
        return 1;
      }
      // A write-protected floppy takes nothing, also from root.
      if (r.kind != '<' && (dos_.drives().sense(resolved->drive) & SENSE_WRITE_PROTECTED) != 0) {
        report_drive_error(dos_error::write_protected, static_cast<char>('A' + resolved->drive), true);
        close_opened();
        return 1;
      }
      // A read-only file is not written, also by a process that could.
      if (r.kind != '<' && exists && (st.st_mode & S_IWUSR) == 0) {
        say("Access denied - " + r.target);
        close_opened();
        return 1;
      }
      if (r.kind == '<') {
        fd = ::open(resolved->host_path.c_str(), O_RDONLY | O_CLOEXEC);
      } else {
        int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (r.kind == 'a' ? O_APPEND : O_TRUNC);
        fd = ::open(resolved->host_path.c_str(), flags, 0666);
      }
    }
    if (fd < 0) {
      if (r.kind != '<' && (dos_.drives().sense(resolved->drive) & SENSE_WRITE_PROTECTED) != 0) {
        report_drive_error(dos_error::write_protected, static_cast<char>('A' + resolved->drive), true);
        close_opened();
        return 1;
      }
      say(r.kind == '<' ? "File not found - " + r.target : "File creation error - " + r.target);
      close_opened();
      return 1;
    }
    opened.push_back(fd);
    if (r.kind == '<') {
      io.in = fd;
    } else {
      io.out = fd;
      written_drive = resolved->is_device ? -1 : resolved->drive;
    }
  }

  std::vector<std::string> raw, args;
  int status = 0;
  io_ = io;
  const int earlier_error = write_error_;
  write_error_ = 0;
  if (internal) {
    // The text after the name, as typed (less the redirections): ECHO keeps
    // its spacing, SET and PATH read it whole.
    split_arguments(rest.s, raw, args);
    status = run_internal(word, rest.s, args, frame);
  } else {
    split_arguments(rest.s, raw, args);
    status = run_program(word, raw, args, frame, called);
  }
  io_ = saved;
  close_opened();
  if (write_error_ != 0 && written_drive >= 0) {
    // Output lost through a redirection: said on the console, and the
    // command failed (IF ERRORLEVEL 1 holds after it).
    report_write_error(write_error_, static_cast<char>('A' + written_drive));
    write_error_ = 0;
    errorlevel_ = 1;
    return 1;
  }
  // Anything else (a closed console, a pipe's file) is for the caller.
  if (write_error_ == 0) write_error_ = earlier_error;
  return status;
}

int CommandInterpreter::run_internal(const std::string& name, const std::string& tail,
                                     const std::vector<std::string>& args, BatchFrame* frame) {
  const Builtin* builtin = find_builtin(name);
  if (builtin != nullptr && builtin->run != nullptr) return builtin->run(*this, {tail, args, frame});
  return 0;   // "" (redirections alone): the files are made, nothing runs
}

int CommandInterpreter::run_program(const std::string& word, const std::vector<std::string>& raw_args,
                                    const std::vector<std::string>& args, BatchFrame* frame,
                                    bool called) {
  if (word.empty()) {
    say("Bad command or file name");
    return 1;
  }
  auto found = dos_.find_program(word);
  if (!found) {
    say("Bad command or file name");
    return 1;
  }
  const std::string& host = *found;
  if (ends_with_bat(host)) {
    if (frame != nullptr && !called) {
      // Without CALL the new batch takes the place of the running one.
      BatchFrame replacement;
      if (!load_batch(host, word, raw_args, replacement)) return 1;
      *frame = std::move(replacement);
      return 0;
    }
    return run_batch(host, word, raw_args);
  }

  const bool own = is_own_program(host, own_folder_);
  if (!own && is_dos_executable(host)) {
    // A DOS program: handed to this interpreter's DOS session, whose
    // current drive and folders it leaves become ours.
    const DosRunOutcome run = dos_session_.run(dos_, {host, word, raw_args, args}, io_);
    for (const std::string& folder : run.folders) dos_.change_directory(folder);
    if (run.drive >= 0) dos_.set_current_drive(run.drive);
    if (run.output_error != 0 && write_error_ == 0) write_error_ = run.output_error;
    if (run.interrupted) interrupted_ = true;
    errorlevel_ = run.errorlevel & 0xFF;
    return run.errorlevel;
  }

  HostArguments mapped = host_arguments(dos_, own, args);
  if (mapped.refused) {
    // A file named through a link out of its drive: the program is not
    // started (it would get the DOS text and make a stray file of that
    // name, or reach past the drive).
    say("Access denied - " + *mapped.refused + ": a symbolic link leads out of drive " +
        std::string(1, mapped.refused_drive) + ", " + word + " not started");
    errorlevel_ = 1;
    return 1;
  }
  ProgramStart start;
  start.host_path = host;
  start.argv.push_back(host);
  for (std::string& a : mapped.args) start.argv.push_back(std::move(a));
  start.env_set.push_back(drive_map_variable(dos_));
  start.io = io_;
  // On the left of a pipe the program's output comes through us, so that
  // output lost on the way to the pipe's file is known (run_pipe).
  if (pipe_output_ >= 0 && io_.out == pipe_output_) start.copy_output_to = io_.out;
  const ProgramEnd end = start_and_wait(start);
  if (end.output_errno != 0 && write_error_ == 0) write_error_ = end.output_errno;
  const int status = end.status;
  if (end.signalled && status == 128 + SIGINT) interrupted_ = true;
  if (status < 0) {
    std::string reason = end.start_errno != 0 ? std::strerror(end.start_errno) : "cannot start";
    say("Cannot execute " + word + " (" + sjis::from_utf8_lossy(reason) + ")");
    return 1;
  }
  errorlevel_ = status & 0xFF;
  return status;
}

bool is_interpreter_command(const std::string& word) {
  return CommandInterpreter::is_builtin(upper_word(word));
}

}  // namespace zolt
