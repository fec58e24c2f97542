#include "tools/programs/zol.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/console_io.h"
#include "platform/dos_text.h"
#include "platform/host_path_search.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_interpreter.h"
#include "tools/dos_runner/driver_state.h"

namespace zolt {

namespace {

bool ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// An extension as the tool takes it: one to three characters, none of them a
// separator or a wildcard.
bool good_extension(const std::string& ext) {
  if (ext.empty() || ext.size() > 3) return false;
  return ext.find_first_of("\\/:.*?\"<>| \t,;=") == std::string::npos;
}

// Words of a host command line: blanks separate, double quotes group.
std::vector<std::string> host_words(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string word;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      if (line[i] == '"') {
        quoted = !quoted;
      } else {
        word.push_back(line[i]);
      }
      ++i;
    }
    words.push_back(word);
  }
  return words;
}

// True when the descriptor is the null device (ZOL run with ">Nul").
bool is_null_device(int fd) {
  struct stat here {}, null {};
  if (::fstat(fd, &here) != 0 || ::stat("/dev/null", &null) != 0) return false;
  return S_ISCHR(here.st_mode) && here.st_rdev == null.st_rdev;
}

// The host path of an existing ordinary file, or "".
std::string existing_file(const Dos& dos, const std::string& dos_path) {
  std::uint8_t attributes = 0;
  if (dos.get_attributes(dos_path, attributes) != dos_error::none) return {};
  if ((attributes & dos_attr::directory) != 0) return {};
  auto resolved = dos.resolve(dos_path);
  return resolved ? resolved->host_path : std::string();
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) {
    if (!text.empty()) text += ' ';
    text += w;
  }
  return text;
}

}  // namespace

bool parse_zol_arguments(const std::vector<std::string>& args, ZolRequest& request,
                         std::string& error) {
  request = ZolRequest{};
  if (args.empty() || args[0].empty()) {
    error = "missing set-up";
    return false;
  }
  const std::string& target = args[0];
  request.target = target;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() >= 4 && sjis::upper_ascii(a.substr(0, 4)) == "EXT=") {
      request.temp_extension = sjis::upper_ascii(a.substr(4));
      if (!good_extension(request.temp_extension)) {
        error = "bad extension in " + a;
        return false;
      }
    } else {
      request.params.push_back(a);
    }
  }

  if (target.size() == 1 && upper(target[0]) == 'F') {
    request.form = ZolRequest::Form::floppy;
    return true;
  }
  if (ascii_letter(target[0]) && target.size() >= 2 && target[1] == ':' &&
      (target.size() == 2 || (target.size() == 3 && target[2] == '\\'))) {
    request.form = ZolRequest::Form::drive;
    request.drive = upper(target[0]) - 'A';
    return true;
  }

  std::string path = target;
  std::size_t sep = last_separator(path);
  std::size_t comma = path.find(',', sep == std::string::npos ? 0 : sep);
  if (comma != std::string::npos) {
    request.system_extension = sjis::upper_ascii(path.substr(comma + 1));
    path.resize(comma);
    if (!good_extension(request.system_extension)) {
      error = "bad system extension in " + target;
      return false;
    }
  }
  sep = last_separator(path);
  if (sep == std::string::npos || sep + 1 >= path.size()) {
    error = "no extension in " + target;
    return false;
  }
  request.extension = path.substr(sep + 1);
  request.directory = path.substr(0, sep);
  if (!good_extension(request.extension) || request.directory.empty()) {
    error = "bad set-up " + target;
    return false;
  }
  request.form = ZolRequest::Form::application;
  return true;
}

int run_zol(Dos& dos, const ZolRequest& request, SpawnIo io) {
  auto fail = [&](const std::string& message, int status) {
    console_write(io.err, "ZOL: " + message + "\r\n");
    return status;
  };
  // What ZOL does, on its output; when that cannot be written, standard
  // error says so and the boot goes on (the note is not the work).
  auto note = [&](const std::string& text) {
    if (const int error = console_write(io.out, text); error != 0) {
      console_write(io.err, "ZOL: " + write_failure_message(error) + "\r\n");
    }
  };

  int boot_drive = dos.current_drive();
  std::string autoexec_dos, config_dos;
  if (request.form == ZolRequest::Form::application) {
    // A folder such as C:\表 ends in the byte 5Ch, but as the second byte of
    // its last character: it still needs its separator.
    const std::string dir = with_separator(request.directory);
    std::string from_autoexec = dir + "AUTOEXEC." + request.extension;
    std::string from_config = dir + "CONFIG." + request.extension;
    for (const std::string& f : {from_autoexec, from_config}) {
      if (existing_file(dos, f).empty()) return fail("File not found - " + f, 2);
    }
    std::string root(1, static_cast<char>('A' + boot_drive));
    root += ":\\";
    autoexec_dos = root + "AUTOEXEC." + request.temp_extension;
    config_dos = root + "CONFIG." + request.temp_extension;
    const std::pair<const std::string*, const std::string*> copies[] = {
        {&from_autoexec, &autoexec_dos}, {&from_config, &config_dos}};
    for (const auto& [from, to] : copies) {
      std::string bytes;
      if (dos.read_file(*from, bytes) != dos_error::none)
        return fail("Cannot read " + *from, 2);
      if (dos.write_file(*to, bytes) != dos_error::none)
        return fail("Cannot write " + *to, 3);
    }
    note("ZOL: " + request.target + " -> " + autoexec_dos + ", " + config_dos + "\r\n");
  } else {
    if (request.form == ZolRequest::Form::floppy) {
      boot_drive = -1;
      for (int d = 0; d < 26 && boot_drive < 0; ++d) {
        const DriveEntry* e = dos.drives().find(d);
        if (e != nullptr && (e->kind == DriveKind::fd || e->kind == DriveKind::fd640)) boot_drive = d;
      }
      if (boot_drive < 0) return fail("No floppy drive", 1);
    } else {
      boot_drive = request.drive;
      if (boot_drive < 0 || boot_drive > 25 || dos.drives().find(boot_drive) == nullptr)
        return fail("Invalid drive", 1);
    }
    const char letter = static_cast<char>('A' + boot_drive);
    if ((dos.drives().sense(boot_drive) & SENSE_NOT_READY) == SENSE_NOT_READY)
      return fail(std::string("Not ready reading drive ") + letter, 1);
    std::string root(1, letter);
    root += ":\\";
    autoexec_dos = root + "AUTOEXEC.BAT";
    config_dos = root + "CONFIG.SYS";
    note("ZOL: booting drive " + root + "\r\n");
  }
  const std::string autoexec_host = existing_file(dos, autoexec_dos);
  const std::string config_host = existing_file(dos, config_dos);

  // The booted set-up owns the terminal, also when ZOL's output is NUL.
  SpawnIo boot_io = io;
  int terminal = -1;
  if (is_null_device(io.out)) {
    terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (terminal >= 0) boot_io = SpawnIo{terminal, terminal, terminal};
  }
  struct CloseTerminal {
    int fd;
    ~CloseTerminal() {
      if (fd >= 0) ::close(fd);
    }
  } close_terminal{terminal};

  const char* boot = std::getenv("ZOL_BOOT");
  if (boot != nullptr && boot[0] != '\0') {
    std::vector<std::string> words = host_words(boot);
    if (words.empty()) return fail("ZOL_BOOT is empty", 4);
    const std::string program = find_on_host_path(words[0]).value_or("");
    if (program.empty()) return fail("Cannot execute ZOL_BOOT: " + sjis::from_host(words[0]), 4);
    std::vector<std::pair<std::string, std::string>> env = {
        {"ZOL_AUTOEXEC", autoexec_host},
        {"ZOL_CONFIG", config_host},
        {"ZOL_DRIVE", std::string(1, static_cast<char>('A' + boot_drive))},
        {"ZOL_TARGET", sjis::to_utf8(request.target)},
        {"ZOL_SYSEXT", sjis::to_utf8(request.system_extension)},
        {"ZOL_PARAMS", sjis::to_utf8(joined(request.params))},
        drive_map_variable(dos)};
    const ProgramEnd end = start_and_wait({program, words, env, boot_io});
    if (end.status < 0)
      return fail("Cannot execute ZOL_BOOT: " + sjis::from_host(words[0]) + " (" +
                      sjis::from_utf8_lossy(std::strerror(end.start_errno)) + ")",
                  4);
    return end.status;
  }

  // No emulator: the set-up runs here, from the root of the boot drive, and
  // the drivers it loaded are unloaded when it returns.
  std::vector<std::string> records_before;
  if (read_driver_records(records_before) != driver_result::done)
    return fail("Cannot use the driver state file", 3);
  dos.set_current_drive(boot_drive);
  dos.change_directory("\\");
  if (!config_host.empty()) add_drivers(dos, config_dos, boot_io.out, boot_io.err);
  if (!autoexec_host.empty()) {
    CommandInterpreter interpreter(dos, boot_io);
    interpreter.run_batch(autoexec_host, autoexec_dos, {});
  }
  if (write_driver_records(records_before) != driver_result::done)
    return fail("Cannot use the driver state file", 3);
  return 0;
}

}  // namespace zolt
