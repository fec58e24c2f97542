// Starting a host program and waiting for it: the one way the launcher, the
// menu (through Processes) and the tools start another program, with one set
// of rules.
//
// - An argument vector, never /bin/sh: the file is executed directly (a
//   script with a "#!" line runs its own interpreter, as the kernel does it).
// - The child's environment is this process's (which holds the DOS
//   environment, see Dos::set_env) with the given variables put over it;
//   every start of a program that works on DOS drives gives it the drive map
//   (drive_map_variable).
// - Waiting as system() does: SIGINT and SIGQUIT ignored by the waiting
//   parent, SIGCHLD held back meanwhile; the child gets SIGINT, SIGQUIT and
//   SIGXFSZ at their defaults (our own programs ignore SIGXFSZ themselves;
//   anything else starts with the usual default) and the signal mask the
//   parent had before.
// - Status: the program's exit status; 128 + the signal number when it was
//   ended by a signal (the shells' convention); -1 when it could not be
//   started at all (a failed exec is reported by the start itself, so a
//   program that exits 255 or 127 is told apart from one that never ran).
#pragma once

#include <signal.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zolt {

class Dos;

// The three standard descriptors of the child (for redirection).
struct SpawnIo {
  int in = 0;
  int out = 1;
  int err = 2;
};

using EnvironmentSet = std::vector<std::pair<std::string, std::string>>;

struct ProgramStart {
  std::string host_path;
  // Host form (UTF-8). argv[0] is the name the program sees; empty: the
  // host path alone.
  std::vector<std::string> argv;
  EnvironmentSet env_set;   // put over this process's environment
  SpawnIo io;
  // > 0: a child that runs longer is ended (SIGTERM, then SIGKILL when it
  // has not ended within a grace of two seconds).
  int timeout_seconds = 0;
  // The child starts on the processor this process runs on (from here this
  // process only waits): it finds that processor's caches warm, and no idle
  // processor has to be woken for it, which on a virtual machine can take
  // longer than the start itself. It is held there only while it starts:
  // both get this process's set of processors back as soon as this process
  // runs again after the child's exec. Only for a program that starts
  // nothing of its own at once (the menu waits for a key), so that nothing
  // it starts can inherit the start's single processor.
  bool start_here = false;
  // >= 0: the child's standard output (io.out is then not used) is a pipe
  // whose bytes start_and_wait copies to this descriptor while it waits,
  // with every write checked, so that output lost on the way (a full disk,
  // the file-size limit) is known: ProgramEnd::output_errno. After a failed
  // write the rest is read and dropped, so the child never waits on a full
  // pipe. What is still in the pipe when the child ends is copied too; a
  // process the child left behind is not waited for.
  int copy_output_to = -1;
};

struct ProgramEnd {
  int status = -1;          // exit status, 128 + signal, or -1 when not started
  int start_errno = 0;      // why it could not be started
  bool timed_out = false;
  bool signalled = false;   // ended by a signal (status is 128 + its number)
  int output_errno = 0;     // copy_output_to: the errno of the first copy that failed
};

ProgramEnd start_and_wait(const ProgramStart& start);

// A program that runs beside this process instead of being waited for at
// once (the DOS emulator of a DOS session, which outlives each DOS line).
// The same rules as start_and_wait for the argument vector, the
// environment and the descriptors; the child's signals are the defaults.
struct BackgroundStart {
  ProgramStart program;   // timeout_seconds and start_here are not used
  // The child leads a process group of its own, so that the signals of
  // the terminal (Ctrl+C) reach this process only, which decides.
  bool own_group = false;
  // A descriptor placed at 3 in the child (-1: none).
  int extra_fd = -1;
};

struct RunningProgram {
  int pid = -1;          // -1 when it could not be started
  int pidfd = -1;        // readable once it has ended (-1 on kernels without pidfd)
  int start_errno = 0;
  bool ended = false;
  ProgramEnd end;        // once ended
};

RunningProgram start_in_background(const BackgroundStart& start);
// Collects the program's end when it has ended, waiting at most timeout_ms
// (0 = only looking, -1 = without a limit). True when it has ended.
bool collect_end(RunningProgram& program, int timeout_ms);
// Ends the program: SIGTERM to it (and its group when it leads one), then
// SIGKILL after grace_ms, and collects its end.
void stop_program(RunningProgram& program, int grace_ms, bool group);
// Closes the pidfd of a program that has ended.
void release_program(RunningProgram& program);

// The signal rules, as start_and_wait applies them.
inline constexpr int SIGNALS_IGNORED_WHILE_WAITING[] = {SIGINT, SIGQUIT};
inline constexpr int SIGNALS_DEFAULT_IN_CHILD[] = {SIGINT, SIGQUIT, SIGXFSZ};

// The environment a child gets: base (NAME=VALUE entries, null-terminated)
// without the entries that set replaces, then set in its order.
std::vector<std::string> child_environment(const char* const* base, const EnvironmentSet& set);

// ZOLT_DRIVES with the drive map of dos, for the child's environment.
std::pair<std::string, std::string> drive_map_variable(const Dos& dos);

// True when the program file lies in the folder of this system's own
// programs (own_folder, see own_program_folder()).
bool is_own_program(const std::string& host_path, const std::string& own_folder);

// The argument (DOS text, Shift-JIS) as a host program receives it, in host
// text (UTF-8). Left as it is (only converted to UTF-8) when it is a switch
// ("-x", "/X"), has wildcards, or does not resolve. Translated to the host
// path when it resolves on a mapped drive and
//  - it names an existing file or folder, or
//  - it is written as a path (a drive "X:" or a "\" in it) and its folder
//    exists (a file that the program is to create).
// A bare word such as "hello" that names nothing stays a word.
// Refused (nullopt) when it names something on a mapped drive through a
// symbolic link that leads out of the drive (or nowhere): the program would
// be given the DOS text and make a stray host file of that name, or reach
// past the drive through the link.
std::optional<std::string> translate_argument(const Dos& dos, const std::string& arg);

// The arguments for a program: this system's own programs take DOS text
// themselves and get every argument as text in UTF-8 (own_program); any
// other program gets them through translate_argument. When an argument is
// refused, refused holds it (DOS text) and refused_drive its drive letter;
// the program must not be started.
struct HostArguments {
  std::vector<std::string> args;
  std::optional<std::string> refused;
  char refused_drive = 0;
};
HostArguments host_arguments(const Dos& dos, bool own_program, const std::vector<std::string>& args);

// True when translate_argument refuses the argument (for a caller that
// checks a path before it puts it on a command line).
bool argument_leads_out(const Dos& dos, const std::string& arg);

}  // namespace zolt
