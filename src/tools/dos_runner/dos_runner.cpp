// The DOS runner's plan: what the emulator is given for one program (see
// dos_runner.h). Only fixed text of our own reaches the emulator's shell
// (the mounts, whose folders are checked, the secure mode and the line that
// starts the helper); the program, its folder, its arguments and its
// environment travel in the helper's files, byte for byte.
#include "tools/dos_runner/dos_runner.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/dos_text.h"
#include "platform/sjis.h"

extern char** environ;

namespace zolt {

namespace {

// The environment's room in DOS (the helper refuses a larger block).
constexpr std::size_t ENVIRONMENT_MAX = 32000;
// The longest command tail DOS takes (its count byte, the bytes, then CR).
constexpr std::size_t TAIL_MAX = 126;
// Said of a program, the current folder or an argument that DOSBox cannot
// open (it takes host names of ASCII letters only).
constexpr const char* UNREACHABLE_NAME =
    " cannot be reached in the DOS emulator: it takes only ASCII names of folders and files";
// The emulator's own shell, for programs that start COMSPEC.
constexpr const char* EMULATOR_COMSPEC = "Z:\\COMMAND.COM";
// What DOSBox's default Sound Blaster answers to; programs look for it.
constexpr const char* EMULATOR_BLASTER = "A220 I7 D1 H5 T6";

bool ends_with_upper(const std::string& path, const char* extension) {
  const std::size_t n = std::strlen(extension);
  return path.size() >= n && sjis::upper_ascii(path.substr(path.size() - n)) == extension;
}

// The real path of a host path, "" when it does not exist.
std::string real_path(const std::string& host_path) {
  char buffer[PATH_MAX];
  if (::realpath(host_path.c_str(), buffer) == nullptr) return "";
  return buffer;
}

bool within(const std::string& root, const std::string& path) {
  if (root == "/") return true;
  return path == root || (path.size() > root.size() && path.compare(0, root.size(), root) == 0 &&
                          path[root.size()] == '/');
}

// A host folder that a DOSBox mount line can carry: inside the quotes of
// MOUNT X "FOLDER" only a quote or a control character cannot stand.
bool mountable_text(const std::string& folder) {
  for (unsigned char c : folder) {
    if (c == '"' || c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// "%" is doubled: DOSBox runs its start-up lines as a batch file.
std::string batch_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    out.push_back(c);
    if (c == '%') out.push_back('%');
  }
  return out;
}

// The DOS components of a path below its drive's root, at blanks, "\"
// and "/" (second bytes of double-byte characters excepted).
std::vector<std::string> components(const std::string& path) {
  std::vector<std::string> parts;
  std::string part;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t n = sjis::char_length(path, i);
    if (n == 1 && (path[i] == '\\' || path[i] == '/')) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part.append(path, i, n);
    }
    i += n;
  }
  if (!part.empty()) parts.push_back(part);
  return parts;
}

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether a DOS path given to the program climbs above its drive's root
// ("..\..\X" from a folder one level down) or runs through a symbolic link
// that leads out of the drive. Only words written as paths count: a drive
// "X:" in front or a "\" in them, or ".." itself.
bool leaves_drive(const Dos& dos, const std::string& arg) {
  if (arg.empty() || arg[0] == '/' || arg[0] == '-') return false;
  const bool has_drive = arg.size() >= 2 && ascii_letter(arg[0]) && arg[1] == ':';
  std::string rest = has_drive ? arg.substr(2) : arg;
  if (!has_drive && !has_separator(rest) && rest != "..") return false;
  int drive = has_drive ? (sjis::upper_ascii(arg.substr(0, 1))[0] - 'A') : dos.current_drive();
  if (dos.drives().find(drive) == nullptr) return false;   // the emulator says so itself
  long depth = 0;
  if (rest.empty() || rest[0] != '\\') {
    depth = static_cast<long>(components(dos.current_directory(drive)).size());
  }
  for (const std::string& part : components(rest)) {
    if (part == ".") continue;
    if (part == "..") {
      if (--depth < 0) return true;
    } else {
      ++depth;
    }
  }
  int error = 0;
  if (!dos.resolve(arg, &error) && error == dos_error::access_denied) return true;
  return false;
}

bool ascii_only(const std::string& name) {
  for (unsigned char c : name) {
    if (c <= 0x20 || c >= 0x7F) return false;
  }
  return true;
}

// The path below root of a host path inside it, each component named as
// DOSBox names it; nullopt when a component is not found or has a name
// that DOSBox cannot open.
std::optional<std::string> dosbox_path_below(const std::string& root, const std::string& host_path) {
  std::string below = host_path.size() > root.size() ? host_path.substr(root.size() + (root == "/" ? 0 : 1)) : "";
  std::string folder = root;
  std::string dos;
  std::size_t pos = 0;
  while (pos < below.size()) {
    std::size_t slash = below.find('/', pos);
    if (slash == std::string::npos) slash = below.size();
    const std::string name = below.substr(pos, slash - pos);
    pos = slash + 1;
    if (name.empty()) continue;
    bool found = false;
    for (const auto& [host, emulator] : dosbox_names(folder)) {
      // DOSBox lists a name with other bytes than ASCII but cannot open it.
      if (host == name && ascii_only(emulator)) {
        dos += "\\" + emulator;
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
    folder = folder == "/" ? "/" + name : folder + "/" + name;
  }
  return dos.empty() ? std::string("\\") : dos;
}

}  // namespace

bool is_dos_executable(const std::string& host_path) {
  const bool com = ends_with_upper(host_path, ".COM");
  const bool exe = ends_with_upper(host_path, ".EXE");
  if (!com && !exe) return false;
  int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  unsigned char head[4] = {0, 0, 0, 0};
  ssize_t n = ::read(fd, head, sizeof head);
  ::close(fd);
  if (n < 0) return false;
  const bool mz = n >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'));
  if (exe) return mz;
  const bool elf = n >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
  const bool script = n >= 2 && head[0] == '#' && head[1] == '!';
  return !elf && !script;
}

namespace {

// The drives given to the emulator, and why each other drive is not.
struct DriveReach {
  std::vector<int> mounted;
  std::vector<std::pair<int, std::string>> unreachable;   // drive, why
  bool used[26] = {};

  // True when drive is mounted; otherwise error names what lies there.
  bool reachable(int drive, const std::string& what, std::string& error) const {
    if (std::find(mounted.begin(), mounted.end(), drive) != mounted.end()) return true;
    std::string why = "it is not mapped";
    for (const auto& [d, reason] : unreachable) {
      if (d == drive) why = reason;
    }
    error = what + " lies on drive " + std::string(1, static_cast<char>('A' + drive)) +
            ", which the DOS emulator cannot reach (" + why + ")";
    return false;
  }
};

// The drives. Z is DOSBox's own; the host's root folder is never given.
bool plan_mounts(const Dos& dos, DosRunPlan& plan, DriveReach& reach, std::string& error) {
  std::vector<DriveEntry> entries = dos.drives().entries();
  std::sort(entries.begin(), entries.end(),
            [](const DriveEntry& a, const DriveEntry& b) { return a.number < b.number; });
  for (const DriveEntry& e : entries) {
    reach.used[e.number] = true;
    const char letter = static_cast<char>('A' + e.number);
    if (e.kind == DriveKind::other) {
      reach.unreachable.push_back({e.number, "a drive of kind other is not given to the DOS emulator"});
      continue;
    }
    if (letter == 'Z') {
      reach.unreachable.push_back({e.number, "drive Z is the DOS emulator's own"});
      continue;
    }
    const bool floppy = e.kind == DriveKind::fd || e.kind == DriveKind::fd640;
    if (floppy && (dos.drives().sense(e.number) & SENSE_NOT_READY) != 0) {
      reach.unreachable.push_back({e.number, "no medium"});
      continue;
    }
    struct stat st {};
    if (::stat(e.host_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      reach.unreachable.push_back({e.number, "its folder does not exist"});
      continue;
    }
    const std::string real = real_path(e.host_folder);
    if (real.empty() || real == "/") {
      reach.unreachable.push_back({e.number, "the host's root folder is never given to the DOS emulator"});
      continue;
    }
    if (!mountable_text(e.host_folder)) {
      error = std::string("Drive ") + letter + " cannot be given to the DOS emulator: its folder name " +
              "holds a quote or a control character";
      return false;
    }
    // A write-protected floppy is shown read-only by the sandbox, so that
    // no DOS program writes to it, also one run by root.
    const bool read_only = floppy && (dos.drives().sense(e.number) & SENSE_WRITE_PROTECTED) != 0;
    plan.mounts.push_back({letter, e.host_folder, floppy, read_only});
    reach.mounted.push_back(e.number);
  }
  // The work drive: the highest free letter below Z.
  plan.work_letter = 0;
  for (int d = 24; d >= 0; --d) {
    if (!reach.used[d]) {
      plan.work_letter = static_cast<char>('A' + d);
      break;
    }
  }
  if (plan.work_letter == 0 || !mountable_text(plan.work_folder)) {
    error = "No drive letter is free for the DOS emulator's work folder";
    return false;
  }
  return true;
}

// The program: on a mounted drive, inside its folder.
bool plan_program(const Dos& dos, const DosProgram& program, const DriveReach& reach, DosRunPlan& plan,
                  std::string& error) {
  const std::optional<std::string> program_dos = dos.dos_path_of_host(program.host_path);
  if (!program_dos || program_dos->size() < 2) {
    error = program.word + " is not on a mapped drive, so the DOS emulator cannot reach it";
    return false;
  }
  const int program_drive = sjis::upper_ascii(program_dos->substr(0, 1))[0] - 'A';
  if (!reach.reachable(program_drive, program.word, error)) return false;
  const DriveEntry* program_entry = dos.drives().find(program_drive);
  const std::string program_root = real_path(program_entry->host_folder);
  const std::string program_real = real_path(program.host_path);
  if (program_real.empty() || !within(program_root, program_real)) {
    error = program.word + ": the path leaves its drive";
    return false;
  }
  // Named by the path as found (a link inside the drive keeps its own name).
  std::optional<std::string> program_below = dosbox_path_below(program_entry->host_folder, program.host_path);
  if (!program_below) {
    error = program.word + UNREACHABLE_NAME;
    return false;
  }
  plan.program_dos = std::string(1, static_cast<char>('A' + program_drive)) + ":" + *program_below;
  return true;
}

// Whether an argument names a file or folder (or, written as a path, one
// to be made in a folder that is there) whose name on the way DOSBox
// cannot open: such an argument is refused as the program's folder is.
bool names_unreachable(const Dos& dos, const std::string& arg) {
  if (arg.empty() || arg[0] == '/' || arg[0] == '-' || arg.find_first_of("*?") != std::string::npos) return false;
  int error = 0;
  std::optional<ResolvedPath> resolved = dos.resolve(arg, &error);
  if (!resolved || resolved->is_device || resolved->host_path.empty()) return false;
  const DriveEntry* entry = dos.drives().find(resolved->drive);
  if (entry == nullptr) return false;
  std::string host = resolved->host_path;
  struct stat st {};
  if (::lstat(host.c_str(), &st) != 0) {
    const bool has_drive = arg.size() >= 2 && ascii_letter(arg[0]) && arg[1] == ':';
    if (!has_drive && !has_separator(arg)) return false;
    const std::size_t slash = host.rfind('/');
    if (slash == std::string::npos) return false;
    host.resize(slash);
    if (::stat(host.c_str(), &st) != 0) return false;
  }
  if (host.size() < entry->host_folder.size()) return false;
  return !dosbox_path_below(entry->host_folder, host);
}

// The current drive and folder; the folder below the drive's root in
// folder_below.
bool plan_folder(const Dos& dos, const DriveReach& reach, DosRunPlan& plan, std::string& folder_below,
                 std::string& error) {
  const int drive = dos.current_drive();
  const char drive_letter = static_cast<char>('A' + drive);
  if (!reach.reachable(drive, "The current folder", error)) return false;
  const std::string current = std::string(1, drive_letter) + ":\\" + dos.current_directory(drive);
  int resolve_error = 0;
  std::optional<ResolvedPath> here = dos.resolve(current, &resolve_error);
  const DriveEntry* drive_entry = dos.drives().find(drive);
  const std::string here_real = here ? real_path(here->host_path) : "";
  if (!here || here_real.empty() || !within(real_path(drive_entry->host_folder), here_real)) {
    error = "The current folder " + current + " leaves its drive or is gone";
    return false;
  }
  std::optional<std::string> below = dosbox_path_below(drive_entry->host_folder, here->host_path);
  if (!below) {
    error = "The current folder " + current + UNREACHABLE_NAME;
    return false;
  }
  folder_below = *below;
  plan.folder_dos = std::string(1, drive_letter) + ":" + folder_below;
  return true;
}

// The arguments: as given, but never a path out of its drive.
std::optional<std::string> command_tail(const Dos& dos, const DosProgram& program, std::string& error) {
  std::string tail;
  for (std::size_t i = 0; i < program.raw_args.size(); ++i) {
    const std::string& plain = i < program.args.size() ? program.args[i] : program.raw_args[i];
    if (leaves_drive(dos, plain)) {
      error = "Path leaves its drive - " + plain;
      return std::nullopt;
    }
    if (names_unreachable(dos, plain)) {
      error = plain + UNREACHABLE_NAME;
      return std::nullopt;
    }
    tail += " " + program.raw_args[i];
  }
  if (tail.size() > TAIL_MAX) {
    error = "The command line of " + program.word + " is longer than DOS takes (126 bytes)";
    return std::nullopt;
  }
  return tail;
}

// The helper's request from its drive letter on (see dos/zoltrun.asm): the
// current drive, each mounted drive's current folder as DOSBox names it
// (a drive whose folder DOSBox cannot name keeps the one it has), the
// program and its tail, the files for the standard handles, the result, the
// environment and the screen.
std::string helper_parameters(const Dos& dos, const DosRunPlan& plan, const std::string& folder_below,
                              const std::string& tail) {
  const std::string work = std::string(1, plan.work_letter) + ":\\";
  const int current = dos.current_drive();
  std::string p;
  p.push_back(static_cast<char>('A' + current));
  for (const DosRunPlan::Mount& m : plan.mounts) {
    const int drive = m.letter - 'A';
    std::optional<std::string> below;
    if (drive == current) {
      below = folder_below;
    } else if (auto here = dos.resolve(std::string(1, m.letter) + ":\\" + dos.current_directory(drive))) {
      below = dosbox_path_below(m.host_folder, here->host_path);
    }
    if (!below) continue;
    p.push_back(m.letter);
    p += *below;
    p.push_back('\0');
  }
  p.push_back('\0');
  p += plan.program_dos;
  p.push_back('\0');
  p.push_back(static_cast<char>(tail.size()));
  p += tail;
  p.push_back('\r');
  auto field = [&](bool used, const char* name) {
    if (used) p += work + name;
    p.push_back('\0');
  };
  field(plan.form.input_file, "INPUT.TXT");
  field(plan.form.output_file, "OUTPUT.TXT");
  if (plan.form.output_file && !plan.form.error_apart) {
    p += "=";
    p.push_back('\0');
  } else {
    field(plan.form.output_file && plan.form.error_apart, "ERROR.TXT");
  }
  field(true, "RESULT.TXT");
  field(true, "ENVIRON.DAT");
  field(plan.form.screen, "SCREEN.DAT");
  return p;
}

// The environment, as SET shows it: the DOS PATH first, the emulator's
// own COMSPEC (the host's means nothing there), then every variable.
void plan_environment(const Dos& dos, DosRunPlan& plan) {
  std::vector<std::string> entries_text;
  if (auto path = dos.get_env("PATH")) entries_text.push_back("PATH=" + *path);
  entries_text.push_back(std::string("COMSPEC=") + EMULATOR_COMSPEC);
  bool blaster = false;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string entry(*e);
    const std::size_t eq = entry.find('=');
    if (eq == std::string::npos || eq == 0) continue;
    const std::string name = entry.substr(0, eq);
    if (name == "PATH" || name == "ZOLT_DOS_PATH" || name == "COMSPEC") continue;
    if (name == "BLASTER") blaster = true;
    entries_text.push_back(sjis::from_host(name) + "=" + sjis::from_host(entry.substr(eq + 1)));
  }
  if (!blaster) entries_text.push_back(std::string("BLASTER=") + EMULATOR_BLASTER);
  for (const std::string& entry : entries_text) {
    if (plan.environment.size() + entry.size() + 2 > ENVIRONMENT_MAX) {
      plan.environment_left_out.push_back(entry.substr(0, entry.find('=')));
      continue;
    }
    plan.environment += entry;
    plan.environment.push_back('\0');
  }
  plan.environment.push_back('\0');
}

// The configuration: quiet and without sound where nobody sees or hears
// it; the start-up mounts the drives, switches DOSBox's secure mode on (no
// MOUNT, IMGMOUNT or the like after ours) and starts the helper, which
// serves the session and leaves when it ends.
std::string dosbox_config(const DosRunPlan& plan, const DosRunnerSettings& settings) {
  const std::string work = std::string(1, plan.work_letter) + ":\\";
  std::string c;
  c += "[sdl]\nfullscreen=false\n";
  if (!settings.display) {
    c += "[mixer]\nnosound=true\n[midi]\nmpu401=none\nmididevice=none\n[speaker]\npcspeaker=false\n"
         "[render]\nframeskip=10\n";
  }
  c += "[autoexec]\n@ECHO OFF\n";
  c += std::string("MOUNT ") + plan.work_letter + " \"" + batch_escaped(plan.work_folder) + "\" >NUL\n";
  for (const DosRunPlan::Mount& m : plan.mounts) {
    c += std::string("MOUNT ") + m.letter + " \"" + batch_escaped(m.host_folder) + "\"" +
         (m.floppy ? " -t floppy" : "") + " >NUL\n";
  }
  c += "Z:\\CONFIG -securemode >NUL\n";
  if (settings.display) c += "CLS\n";
  c += work + "ZOLTRUN.COM " + work + "ZOLTRUN.PRM\nEXIT\n";
  return c;
}

}  // namespace

std::optional<DosRunPlan> plan_dos_run(const Dos& dos, const DosProgram& program,
                                       const DosRunnerSettings& settings,
                                       const std::string& work_folder, const DosRunForm& form,
                                       std::string& error) {
  DosRunPlan plan;
  plan.work_folder = work_folder;
  plan.form = form;

  DriveReach reach;
  std::string folder_below;
  if (!plan_mounts(dos, plan, reach, error) || !plan_program(dos, program, reach, plan, error) ||
      !plan_folder(dos, reach, plan, folder_below, error)) {
    return std::nullopt;
  }
  const std::optional<std::string> tail = command_tail(dos, program, error);
  if (!tail) return std::nullopt;
  plan.parameters = helper_parameters(dos, plan, folder_below, *tail);
  plan_environment(dos, plan);
  plan.config = dosbox_config(plan, settings);

  // The runner's own command line and environment (inside the sandbox,
  // where nothing else of ours is set).
  const std::string conf = work_folder + "/dosbox.conf";
  if (settings.engine == DosRunnerSettings::Engine::command_template) {
    auto words = expand_runner_template(settings.template_words, plan, dos, program, error);
    if (!words) return std::nullopt;
    plan.argv = *words;
  } else {
    plan.argv = {"dosbox", "-conf", conf};
  }
  // The emulator keeps its own settings under HOME: the work folder, so
  // that the user's ~/.dosbox is neither read nor written.
  plan.runner_env.push_back({"HOME", work_folder});
  if (!settings.display) {
    plan.runner_env.push_back({"SDL_VIDEODRIVER", "dummy"});
    plan.runner_env.push_back({"SDL_AUDIODRIVER", "dummy"});
  }
  return plan;
}

}  // namespace zolt
