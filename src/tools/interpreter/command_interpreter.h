// The command interpreter: the host's COMMAND.COM. It runs DOS command lines
// and batch files itself and starts every other program directly; a line is
// never handed to /bin/sh.
//
// Lines. A line is taken apart in this order: a leading "@" (no echo), a
// ":label" (skipped), "%" expansion in batch files (%0-%9, %NAME%, %%), the
// IF condition, the redirections ">", ">>" and "<", then the command word
// and its arguments. Text that comes from an expansion is data: it can split
// arguments at blanks (as on DOS) but never makes or hides a redirection,
// never ends an IF operand and so never starts another command. Double
// quotes group an argument with blanks and are removed from the arguments
// (an unterminated quote runs to the end of the line). A typed "|" outside
// quotes makes a pipe (see run_pipe); redirections may also stand before
// the command ("> F ECHO x").
//
// Messages about commands go to standard output, as on DOS. Output that a
// redirection cannot write (a full disk, the file-size limit) is reported
// on the interpreter's own console as DOS reports it ("Insufficient disk
// space", "Write fault error writing drive X") and makes the command fail
// with ERRORLEVEL 1.
//
// Programs. Any first word that is not a command of the interpreter is a
// program, found by Dos::find_program (current directory, DOS PATH, the
// folder of this system's programs, the host PATH). A .BAT file is run by
// the interpreter (without CALL it takes the place of the running batch, as
// on DOS); a DOS program (a .COM file, or an .EXE file with the MZ header)
// runs in the DOS emulator (tools/dos_runner/dos_runner.h); any other file
// is executed on the host. One DOS session serves the interpreter's whole
// life (a /C line with the batch files it runs and CALLs, or the prompt):
// the first DOS program starts the emulator, the next ones run in it, so a
// resident program one line loads serves the next, and the drive and folder
// a DOS program leaves become the interpreter's own, as on DOS.
//
// Ctrl+C (when the program catches it, platform/interrupts.h): at the
// prompt the line typed is dropped and a new prompt comes; a DOS program or
// a host program it ends ends the line; in a batch file the interpreter then
// asks "Terminate batch job (Y/N)?", and Y ends every batch file running
// (CALLers included), N goes on with the next line. This system's own programs (those in
// the folder of the interpreter) get their arguments as DOS text; every other
// program gets an argument that names something on a mapped drive as its
// host path (see translate_argument in platform/program_start.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/console_io.h"
#include "platform/dos.h"
#include "platform/program_start.h"
#include "tools/dos_runner/dos_runner.h"

namespace zolt {

// Deepest nesting of CALL: a batch that calls itself without end stops there
// with "CALL nesting too deep", and the callers go on after their CALL.
inline constexpr int MAX_CALL_DEPTH = 32;

// True when word (without regard to case) is a command of the interpreter
// itself (ECHO, DIR, CD, ...), which no program search has to find.
bool is_interpreter_command(const std::string& word);

class CommandInterpreter {
 public:
  // io: the console, where commands read and write unless redirected.
  CommandInterpreter(Dos& dos, SpawnIo io = {});

  // One line given with /C or typed at the prompt (no % expansion, as at
  // the DOS prompt). Returns the status of the line: a program's exit
  // status, 0 for a command of the interpreter that did its work, 1 for one
  // that failed (an unknown command included).
  int run_line(const std::string& line);
  // Runs a batch file given by its host path; name is %0.
  int run_batch(const std::string& host_path, const std::string& name,
                const std::vector<std::string>& args);
  // The prompt loop: reads lines from the input until EXIT or its end.
  int interactive();

  bool exit_requested() const { return exit_; }
  int errorlevel() const { return errorlevel_; }
  // True when the upper-case name is a command of the interpreter itself.
  static bool is_builtin(const std::string& name) { return find_builtin(name) != nullptr; }

 private:
  struct Text;         // a line with each byte marked as typed or expanded
  struct BatchFrame;   // a running batch file
  struct Redirection;
  struct Builtin;      // a command of the interpreter itself
  struct DosCommands;  // COPY, DEL, REN, MD, RD, FOR, VER, PROMPT, ... (command_dos.h)
  // The command of the interpreter with this upper-case name, or null.
  static const Builtin* find_builtin(const std::string& name);

  int execute(Text line, BatchFrame* frame, bool called);
  static std::vector<Text> split_pipe(const Text& line);
  int run_pipe(const std::vector<Text>& stages, BatchFrame* frame);
  int pipe_file() const;
  void report_write_error(int error, char letter) const;
  int execute_if(Text rest, BatchFrame* frame);
  int run_command(const std::string& word, Text tail, BatchFrame* frame, bool called,
                  bool internal);
  int run_internal(const std::string& name, const std::string& tail,
                   const std::vector<std::string>& args, BatchFrame* frame);
  int run_program(const std::string& word, const std::vector<std::string>& raw_args,
                  const std::vector<std::string>& args, BatchFrame* frame, bool called);
  bool path_exists(const std::string& path) const;
  int run_frames(BatchFrame& frame);
  // After a line that Ctrl+C cut short: asks whether to end the batch run.
  void ask_terminate_batch();
  bool load_batch(const std::string& host_path, const std::string& name,
                  const std::vector<std::string>& args, BatchFrame& frame);
  Text expand(const std::string& line, const BatchFrame& frame) const;
  std::string prompt() const;
  std::string current_location() const;

  void say(const std::string& sjis) const;        // messages about commands (standard output)
  void out(int fd, const std::string& sjis) const;
  // Output to fd held back and written in large pieces, for a FOR loop
  // whose command only writes text (DosCommands::for_line): nothing can see
  // the difference but the number of writes. Output to another descriptor
  // first writes what is held; release_output writes it and holds no more.
  void hold_output(int fd) const;
  void release_output() const;
  void write_held() const;

  int cmd_echo(const std::string& tail);
  int cmd_cd(const std::vector<std::string>& args);
  int cmd_set(const std::string& tail);
  int cmd_path(const std::string& tail);
  int cmd_type(const std::vector<std::string>& args);
  int cmd_dir(const std::vector<std::string>& args);
  int cmd_goto(const std::vector<std::string>& args, BatchFrame* frame);
  int cmd_shift(BatchFrame* frame);
  int cmd_cls();
  int cmd_pause();
  int cmd_drive(const std::string& letter);
  void report_drive_error(int error, char letter, bool writing) const;

  Dos& dos_;
  SpawnIo io_;                 // the descriptors of the command now running
  SpawnIo console_;            // the interpreter's own
  mutable int write_error_ = 0;   // errno of the first lost output of the running command
  mutable int held_fd_ = -1;      // the descriptor whose output is held (-1: none)
  mutable ConsoleForm held_form_;
  mutable std::string held_;      // the bytes held, in held_form_
  int pipe_output_ = -1;       // the file of the pipe stage now running (-1: none)
  std::string own_folder_;     // the folder of this system's programs
  bool echo_on_ = true;
  bool break_on_ = false;      // BREAK: shown and set; the host checks for Ctrl+C itself
  bool verify_on_ = false;     // VERIFY: shown and set; the host writes what it is given
  int for_depth_ = -1;         // the CALL depth whose FOR is running (-1: none)
  bool exit_ = false;
  int errorlevel_ = 0;
  int depth_ = 0;
  bool interrupted_ = false;   // Ctrl+C ended the line now running
  bool cancelled_ = false;     // Y to "Terminate batch job": every batch file ends
  DosSession dos_session_;     // the emulator of this interpreter's DOS programs
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // The fuzz build ends the batch files of one interpreter after this many
  // lines: a fuzzed batch may loop for ever, as it may on DOS (a GOTO back
  // to its label, a batch that writes and starts itself).
  long fuzz_lines_left_ = 1000;
#endif
};

}  // namespace zolt
