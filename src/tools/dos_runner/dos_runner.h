// The DOS runner: DOS programs (.COM files and MZ .EXE files) run in an
// existing DOS emulator, DOSBox by default, the way host programs run
// through exec; one emulator, a DOS session, serves every DOS line of a
// batch run or of the interpreter's prompt.
//
// A session, step by step:
//  1. The first DOS program makes a private work folder under the temporary
//     folder. It becomes a drive of its own inside the emulator (the highest
//     free letter from Y down) and holds everything generated for the
//     session: the emulator's configuration (dosbox.conf), the helper
//     ZOLTRUN.COM (assembled from dos/zoltrun.asm and built into this
//     program), its request file ZOLTRUN.PRM, the environment block
//     ENVIRON.DAT, the program's standard input INPUT.TXT and, afterwards,
//     OUTPUT.TXT, ERROR.TXT, SCREEN.DAT and RESULT.TXT. DOSBox's HOME is
//     that folder too, so the user's ~/.dosbox is never read or written.
//  2. The emulator starts inside the sandbox (dos_sandbox.cpp: bubblewrap,
//     with only the drive folders DOS may use, no network and a cleared
//     environment) with every mapped drive mounted at its letter: hd and
//     scsi as folders, fd and fd640 as floppies while they hold a medium,
//     other not at all. The host's root folder is never mounted. Then
//     DOSBox's secure mode is switched on (no MOUNT after ours), and the
//     helper starts.
//  3. The helper carries out the first request: it changes to each drive's
//     folder and the current drive, starts the program with its arguments
//     exactly as the batch line gave them (DOS text, not re-parsed by the
//     emulator's shell, which would take the second byte 7Ch of a character
//     such as "ポ" for a pipe), its standard handles redirected and the DOS
//     environment of the batch, and writes the result: the return code, and
//     the drive and folders the program left.
//  4. The emulator is then held still (SIGSTOP) until the next DOS line,
//     which is a new request to the same helper: a resident program one
//     line loads serves the next. The session ends with the batch or the
//     prompt (the helper is told to leave), when a program runs out of
//     time, on Ctrl+C, or when the drives it mounted no longer fit.
//
// Without a display, or when our standard output is not a terminal, the
// program's standard output and standard error go through files that are
// written to ours when it ends (one file when ours are the same, so that
// they keep their order); its standard input is the rest of the file ours
// was redirected from, or an empty file (never DOSBox's NUL, which never
// ends). A program that wrote nothing through DOS has its last text screen
// shown instead.
//
// Settings (environment):
//  ZOLT_DOS_RUNNER   unset: DOSBox ("dosbox" along the host PATH); "none":
//                    DOS programs are refused; anything else: a command
//                    template (see expand_runner_template).
//  ZOLT_DOS_TIMEOUT  seconds a program may run before it is stopped; 0 =
//                    never. Default: 300 without a display (nothing can
//                    answer a program that waits for a key), never with one.
//  ZOLT_DOS_SANDBOX  "off": the emulator runs without the sandbox (a DOS
//                    program then reaches whatever the user can).
//  ZOLT_DOS_SANDBOX_READ  more host folders (":" between them) the sandbox
//                    shows read-only: the files a template's emulator needs.
//  ZOLT_DOS_DEVLOAD  the DOS path of a program that loads a .SYS device
//                    driver after DOS has started ("C:\DOS\DEVLOAD.COM",
//                    taking the driver and its parameters); without it ADDDRV
//                    says of each .SYS driver that it is not loaded.
//  ZOLT_DOS_KEEP     set: the work folder is kept (and named on stderr).
//  DISPLAY, WAYLAND_DISPLAY  a display: the emulator shows its own window;
//                    without one it runs with SDL's dummy video and audio.
#pragma once

#include <memory>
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
  // The template names {conf}: its emulator runs the generated
  // configuration and so our helper, and serves a whole session. Without
  // {conf} it is taken to run the program itself, once per DOS line.
  bool template_runs_helper = false;
  bool display = false;
  int timeout_seconds = 0;                   // 0 = no limit
  bool sandbox = true;
  std::vector<std::string> sandbox_read;     // ZOLT_DOS_SANDBOX_READ

  // True when the emulator runs our helper (DOSBox, or a template with
  // {conf}): then one emulator serves a session.
  bool runs_helper() const { return engine == Engine::dosbox || template_runs_helper; }

  // From ZOLT_DOS_RUNNER, ZOLT_DOS_TIMEOUT, ZOLT_DOS_SANDBOX,
  // ZOLT_DOS_SANDBOX_READ, DISPLAY and WAYLAND_DISPLAY. Each bad value is
  // said by one line in messages: a template that cannot be split (an
  // unclosed quote) makes the engine none; a bad time limit keeps the
  // default.
  static DosRunnerSettings from_environment(std::vector<std::string>& messages);
};

// How the program's standard handles are given to it.
struct DosRunForm {
  bool output_file = true;    // standard output (and error) through OUTPUT.TXT
  bool error_apart = false;   // standard error through ERROR.TXT of its own
  bool input_file = true;     // standard input from INPUT.TXT
  bool screen = false;        // the last text screen when nothing came through DOS
};

// Everything a run hands to the emulator; built without touching anything
// but the mapped folders (read only), so that it can be inspected.
struct DosRunPlan {
  struct Mount {
    char letter = 'C';
    std::string host_folder;
    bool floppy = false;
    bool read_only = false;                   // a write-protected floppy
    bool operator==(const Mount&) const = default;
  };
  std::vector<Mount> mounts;                  // the mapped drives, in letter order
  char work_letter = 'Y';                     // the drive of the work folder
  std::string work_folder;                    // its host path
  std::string program_dos;                    // the program as the emulator names it
  std::string folder_dos;                     // the current folder there ("C:\WORK")
  DosRunForm form;
  std::string config;                         // the DOSBox configuration file
  // The helper's request from its drive letter on (the runner puts the
  // request's number, the clock and the date in front).
  std::string parameters;
  std::string environment;                    // the environment block
  std::vector<std::string> environment_left_out;   // names that do not fit
  std::vector<std::string> argv;              // the runner's command line (host text)
  std::vector<std::pair<std::string, std::string>> runner_env;   // its environment in the sandbox
};

// Builds the plan for program, with the work folder at work_folder (a host
// path, not created here). nullopt with a message in error (DOS text) when
// the run is refused before anything starts: a path that leaves its drive,
// a drive the emulator cannot reach, a name the emulator cannot open, a bad
// template.
std::optional<DosRunPlan> plan_dos_run(const Dos& dos, const DosProgram& program,
                                       const DosRunnerSettings& settings,
                                       const std::string& work_folder, const DosRunForm& form,
                                       std::string& error);

// The words of a ZOLT_DOS_RUNNER template with its placeholders filled in.
// The template is split at blanks (double quotes group and are removed)
// before anything is put in, so a value never becomes more words nor goes
// through a shell. Placeholders (inside any word):
//   {conf}          host path of the generated DOSBox configuration, which
//                   mounts the drives and runs our helper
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
// The path below a drive's folder whose components DOSBox names so
// (folder_below "\LONGFO~1\SUB"), as the host names them in DOS text
// ("\Long Folder One\SUB"); nullopt when a component is not found.
std::optional<std::string> host_names_of_dosbox_path(const std::string& drive_folder,
                                                     const std::string& folder_below);

// What the host gives the sandbox besides the plan (from the environment,
// so that the arguments can be checked as a table).
struct SandboxHost {
  std::string display;          // DISPLAY (":0"), "" without
  std::string xauthority;       // the X authority file, "" when there is none
  std::string wayland_socket;   // the Wayland socket's host path, "" without
  std::string runner_folder;    // the folder of the runner's program
  std::vector<std::string> root_links;   // "/bin" and the like, "NAME=TARGET" when a link
};
SandboxHost sandbox_host(const std::string& runner_path);

// The bubblewrap command line that starts argv (the plan's runner) in the
// sandbox: the system folders read-only, the work folder and each mounted
// drive folder at its own path (write-protected floppies read-only),
// settings.sandbox_read read-only, a private /tmp, /proc and /dev, no
// network, a new session (no way to the terminal), all capabilities
// dropped, a cleared environment with runner_env; with a display its
// socket and authority file. Status lines go to descriptor 3. bwrap is the
// path of bwrap itself.
std::vector<std::string> sandbox_arguments(const std::string& bwrap, const DosRunPlan& plan,
                                           const DosRunnerSettings& settings, const SandboxHost& host,
                                           const std::vector<std::string>& argv);

// The line that says why the sandbox could not be made, from what
// bubblewrap wrote (its stderr); the program's word is put in front.
std::string sandbox_failure(const std::string& bwrap_output);

// What the helper's result file says (see dos/zoltrun.asm).
struct DosResult {
  unsigned number = 0;
  int code = -1;                  // the return code; -1 when a step failed
  char failed_step = 0;           // 'D', 'F', 'E', 'I', 'O' or 'P'
  int step_error = 0;             // its DOS error number
  int how = 0;                    // 0 normal, 1 Ctrl+C, 2 critical error, 3 resident
  bool screen = false;            // the screen file was written
  char drive = 0;                 // the current drive's letter
  std::vector<std::pair<char, std::string>> folders;   // drive, folder below its root ("\WORK")
};
std::optional<DosResult> parse_dos_result(const std::string& bytes);

// The text screen the helper saved (columns, rows, then character and
// attribute of each cell) as console lines: NUL cells are blanks, the
// blanks at each line's end and the empty lines around the text are left
// out; each line ends with CR LF. "" for an empty screen.
std::string screen_text(const std::string& screen_file);

// What a DOS program's run gives back besides its ERRORLEVEL.
struct DosRunOutcome {
  int errorlevel = 1;
  bool interrupted = false;       // ended by Ctrl+C
  int output_error = 0;           // errno of a failed write of its output to ours
  // The current drive (0 = A) and the folders it left, DOS text as our
  // drives name them ("C:\WORK"); empty when not known.
  int drive = -1;
  std::vector<std::string> folders;
};

// One DOS session (see above): the emulator is started by the first DOS
// program and serves the next until end(). console is the interpreter's
// own console: where the drivers that ADDDRV recorded say what they say
// while they load before the next program, and whose terminal drops the
// keys typed while a headless program ran.
class DosSession {
 public:
  explicit DosSession(SpawnIo console = {});
  ~DosSession();
  DosSession(const DosSession&) = delete;
  DosSession& operator=(const DosSession&) = delete;

  // Runs program with the standard handles io; messages go to io.err.
  DosRunOutcome run(const Dos& dos, const DosProgram& program, SpawnIo io);
  // Ends the emulator; the next run starts a new one.
  void end();
  bool running() const;

 private:
  struct Emulator;
  DosRunOutcome run_program(const Dos& dos, const DosProgram& program, SpawnIo io);
  void load_drivers(const Dos& dos);
  SpawnIo console_;
  std::unique_ptr<Emulator> emulator_;
  std::vector<std::string> drivers_loaded_;   // the driver records this emulator has run
  std::vector<std::string> said_;             // settings messages, each said once
};

// The message when no emulator is there (the word is put in front).
inline constexpr const char* NEEDS_DOS_EMULATOR =
    "needs a DOS emulator: install dosbox or set ZOLT_DOS_RUNNER";

}  // namespace zolt
