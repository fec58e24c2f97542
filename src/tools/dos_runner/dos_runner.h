// The DOS runner: DOS programs (.COM files and MZ .EXE files) run in an
// existing DOS emulator, DOSBox by default, the way host programs run
// through exec.
//
// One run, step by step:
//  1. A private work folder is made under the temporary folder. It becomes a
//     drive of its own inside the emulator (the highest free letter from Y
//     down) and holds everything generated for the run: the emulator's
//     configuration (dosbox.conf), the helper ZOLTRUN.COM (assembled from
//     tools/dos/zoltrun.asm and built into this program) with its parameter
//     file ZOLTRUN.PRM and the environment block ENVIRON.DAT, and,
//     afterwards, RESULT.TXT and OUTPUT.TXT. DOSBox's HOME is that folder
//     too, so the user's ~/.dosbox is never read or written.
//  2. The emulator starts with every mapped drive mounted at its letter:
//     hd and scsi as folders, fd and fd640 as floppies while they hold a
//     medium, other not at all. The host's root folder is never mounted.
//  3. Its start-up runs the helper, which changes to the current drive and
//     folder, starts the program with its arguments exactly as the batch
//     line gave them (DOS text, not re-parsed by the emulator's shell, which
//     would take the second byte 7Ch of a character such as "ポ" for a pipe)
//     and the DOS environment of the batch, and writes the program's return
//     code to the result file. Then the emulator leaves.
//  4. The result file's number is the ERRORLEVEL. Without a display, or
//     when our standard output is not a terminal, the program's standard
//     output was redirected to a file inside the emulator and is written to
//     ours when it ends; its standard input is NUL, or the file ours was
//     redirected from.
//
// Settings (environment):
//  ZOLT_DOS_RUNNER   unset: DOSBox ("dosbox" along the host PATH); "none":
//                    DOS programs are refused; anything else: a command
//                    template (see expand_runner_template).
//  ZOLT_DOS_TIMEOUT  seconds after which a run is stopped; 0 = never.
//                    Default: 300 without a display (nothing can answer a
//                    program that waits for a key), never with one.
//  ZOLT_DOS_KEEP     set: the work folder is kept (and named on stderr).
//  DISPLAY, WAYLAND_DISPLAY  a display: the emulator shows its own window;
//                    without one it runs with SDL's dummy video and audio.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/program_start.h"

namespace zolt {

// Whether the host file is a DOS program for the emulator: a .COM file that
// is neither a host executable (ELF) nor a script ("#!"), or an .EXE file
// that starts with the MZ header. Anything else runs on the host.
bool is_dos_executable(const std::string& host_path);

// The program of one batch line.
struct DosProgram {
  std::string host_path;               // the file the command word found
  std::string word;                    // the command word as given (messages)
  std::vector<std::string> raw_args;   // the arguments as given, quotes kept (DOS text)
  std::vector<std::string> args;       // the same without quotes
};

struct DosRunnerSettings {
  enum class Engine { dosbox, command_template, none };
  Engine engine = Engine::dosbox;
  std::vector<std::string> template_words;   // the template, split (host text)
  bool display = false;
  int timeout_seconds = 0;                   // 0 = no limit

  // From ZOLT_DOS_RUNNER, ZOLT_DOS_TIMEOUT, DISPLAY and WAYLAND_DISPLAY. A
  // template that cannot be split (an unclosed quote) is reported in error
  // and the engine is none.
  static DosRunnerSettings from_environment(std::string& error);
};

// Everything a run hands to the emulator; built without touching anything
// but the mapped folders (read only), so that it can be inspected.
struct DosRunPlan {
  struct Mount {
    char letter = 'C';
    std::string host_folder;
    bool floppy = false;
  };
  std::vector<Mount> mounts;                  // the mapped drives, in letter order
  char work_letter = 'Y';                     // the drive of the work folder
  std::string work_folder;                    // its host path
  std::string program_dos;                    // the program as the emulator names it
  std::string folder_dos;                     // the current folder there ("C:\WORK")
  std::string config;                         // the DOSBox configuration file
  std::string parameters;                     // the helper's parameter file
  std::string environment;                    // the environment block
  std::vector<std::string> environment_left_out;   // names that do not fit
  bool capture_output = false;                // output through a file
  bool input_from_file = false;               // standard input through a file
  std::vector<std::string> argv;              // the runner's command line (host text)
  std::vector<std::pair<std::string, std::string>> runner_env;   // set for the runner
};

// Builds the plan for program, with the work folder at work_folder (a host
// path, not created here). nullopt with a message in error (DOS text) when
// the run is refused before anything starts: a path that leaves its drive,
// a drive the emulator cannot reach, a bad template.
std::optional<DosRunPlan> plan_dos_run(const Dos& dos, const DosProgram& program,
                                       const DosRunnerSettings& settings,
                                       const std::string& work_folder, bool capture_output,
                                       bool input_from_file, std::string& error);

// The words of a ZOLT_DOS_RUNNER template with its placeholders filled in.
// The template is split at blanks (double quotes group and are removed)
// before anything is put in, so a value never becomes more words nor goes
// through a shell. Placeholders (inside any word):
//   {conf}          host path of the generated DOSBox configuration, which
//                   mounts the drives and runs the program, then leaves
//   {work}          host path of the work folder; {work_drive} its letter
//   {drive}         the current drive's letter
//   {folder}        the current DOS folder ("C:\WORK"); {host_folder} its host path
//   {program}       the program's DOS path; {program_host} its host path
//   {args}          the arguments as one word, as given
//   {{ and }}       a brace
// and as words of their own (each becomes zero or more words):
//   {argv}          each argument its own word, quotes removed
//   {mounts}        each mounted drive as "X=HOSTFOLDER"
// nullopt with a message in error for an unknown placeholder.
std::optional<std::vector<std::string>> expand_runner_template(
    const std::vector<std::string>& words, const DosRunPlan& plan, const Dos& dos,
    const DosProgram& program, std::string& error);

// The DOSBox name of each entry of a host folder, keyed by host name, as
// DOSBox 0.74 makes them: upper-case 8.3 names as they are, others as a
// short name "FIRST6~N.EXT" numbered in the order the folder lists them.
std::vector<std::pair<std::string, std::string>> dosbox_names(const std::string& host_folder);

// Runs program and waits. Returns its ERRORLEVEL (0-255), or 1 after a
// message on io.err when it could not run. When the program's output could
// not all be written to io.out (a full disk), output_error (when given) is
// the errno of the write that failed.
int run_dos_program(const Dos& dos, const DosProgram& program, SpawnIo io, int* output_error = nullptr);

// The message when no emulator is there (the word is put in front).
inline constexpr const char* NEEDS_DOS_EMULATOR =
    "needs a DOS emulator: install dosbox or set ZOLT_DOS_RUNNER";

}  // namespace zolt
