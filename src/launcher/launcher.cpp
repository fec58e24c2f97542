#include "launcher/launcher.h"

#include <dirent.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// The launcher's two texts.
constexpr const char* CANNOT_RUN = "[%s]を実行できません。";
constexpr const char* SIZE_DIFFERS = "ファイルサイズが違います。ウイルスに感染している可能性があります。";
// A hand-over batch that cannot be deleted would be run again after every
// later menu exit, so the loop stops there instead.
constexpr const char* CANNOT_DELETE = "[%s]を削除できません。";
// The status of a session whose window its user closed: as by Ctrl+C.
constexpr int WINDOW_CLOSED_STATUS = 128 + 2;

std::string with_path(const char* text, const std::string& path) {
  std::string t = text;
  std::size_t at = t.find("%s");
  if (at != std::string::npos) t.replace(at, 2, path);
  return t;
}

bool same_name_ignoring_case(const std::string& a, const std::string& b) {
  return sjis::upper_ascii(a) == sjis::upper_ascii(b);
}

// "Look up a file": ordinary files only (read-only and archive count as
// ordinary; hidden, system, folders and volume labels do not).
bool ordinary_file_exists(const Dos& dos, const std::string& path) {
  DirSearch search;
  FindEntry entry;
  return dos.find_first(path, 0, search, entry) == dos_error::none;
}

struct Location {
  int drive = 0;
  std::string saved;   // "D:\WORK"
};

void restore(Dos& dos, const Location& where) {
  dos.set_current_drive(where.drive);
  dos.change_directory(where.saved);
}

// What tells one state of a file from another: a hand-over batch that the
// menu wrote in this cycle is a new file, or the old one written again.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified {};
  timespec changed {};
  bool operator==(const FileStamp& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec && changed.tv_sec == o.changed.tv_sec &&
           changed.tv_nsec == o.changed.tv_nsec;
  }
};

std::optional<FileStamp> stamp_of(const Dos& dos, const std::string& path) {
  auto resolved = dos.resolve(path);
  struct stat st {};
  if (!resolved || resolved->is_device || ::stat(resolved->host_path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
}

std::string hand_over_name(const char* templ, char letter) {
  std::string name = templ;
  name[0] = letter;
  return name;
}

}  // namespace

std::optional<MenuProgram> find_menu_program(const std::string& folder) {
  std::optional<std::string> chosen;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name == MENU_PROGRAM_NAME) {
        chosen = name;
        break;
      }
      if (!chosen && same_name_ignoring_case(name, MENU_PROGRAM_NAME)) chosen = name;
    }
    ::closedir(dir);
  }
  if (!chosen) return std::nullopt;
  std::string path = folder + "/" + *chosen;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return MenuProgram{path, static_cast<std::uint64_t>(st.st_size)};
}

std::optional<std::string> user_argument(const Dos& dos, const std::vector<std::string>& args) {
  // An empty word ("ZOLT306 ''") is no argument.
  if (!args.empty() && !args[0].empty()) return args[0];
  // "SET ZOLT=" removes a variable on DOS, so an empty value counts as unset.
  auto value = dos.get_env("ZOLT");
  if (value && !value->empty()) return value;
  return std::nullopt;
}

int run_launcher(Dos& dos, Processes& processes, LauncherConsole& console,
                 const LauncherSetup& setup) {
  // Start: the menu program lies in the launcher's own folder. It is shown
  // by its DOS path when that folder is on a mapped drive, else by its host
  // path.
  const std::string folder = std::filesystem::path(setup.own_path).parent_path().string();
  std::string shown_path;
  if (auto dos_folder = dos.dos_path_of_host(folder)) {
    // A folder such as C:\表 ends in the byte 5Ch of its last character.
    shown_path = with_separator(*dos_folder) + MENU_PROGRAM_NAME;
  } else {
    shown_path = sjis::from_host(folder + "/" + MENU_PROGRAM_NAME);
  }
  const std::optional<std::string> argument = user_argument(dos, setup.args);

  for (;;) {
    // 1-2. The hand-over drive, the saved location and the hand-over names.
    Location here;
    here.drive = dos.current_drive();
    const char letter = static_cast<char>('A' + here.drive);
    here.saved = std::string(1, letter) + ":\\" + dos.current_directory(here.drive);
    const std::string batch = hand_over_name(BATCH_TEMPLATE, letter);
    const std::string device_list = hand_over_name(DEVICE_LIST_TEMPLATE, letter);

    // 3. The menu program must exist.
    auto menu = find_menu_program(folder);
    if (!menu) {
      console.write(with_path(CANNOT_RUN, shown_path) + "\r\n");
      return 1;
    }
    // 4. The size check against the build that came with this launcher.
    if (setup.expected_menu_size && menu->size != *setup.expected_menu_size) {
      console.write(std::string(SIZE_DIFFERS) + "\r\n");
      console.wait_key();
    }
    // 5. Screen preparation: the PC-98 switches the graphics to 640x400 in
    // 16 colours and the console to 25 lines here. The host has no such
    // modes to switch: the menu program takes the terminal (or its window)
    // into its own full screen when it starts and gives it back when it
    // ends, so the launcher leaves the terminal as it is.

    // The session's window closed while the batch ran: the session ends
    // as by Ctrl+C.
    if (setup.window_closed && setup.window_closed()) {
      restore(dos, here);
      return WINDOW_CLOSED_STATUS;
    }
    // 6. The menu program, with the drive letter and the user argument.
    std::vector<std::string> menu_args{std::string(1, letter)};
    if (argument) menu_args.push_back(*argument);
    // A batch left from before (one the menu could not delete: a
    // write-protected drive) is told from one the menu writes now.
    const std::optional<FileStamp> stale = stamp_of(dos, batch);
    const int menu_status = processes.run_menu(menu->host_path, menu_args);
    // A menu ended by a signal (Ctrl+C, kill) ends the loop with the
    // shells' status for it, 128 + the signal's number, so that
    // "ZOLT306 && next" stops there; a hand-over it may have left is not
    // run.
    if (menu_status > 128 && menu_status < 128 + 65) {
      restore(dos, here);
      return menu_status;
    }

    if (setup.window_closed && setup.window_closed()) {
      restore(dos, here);
      return WINDOW_CLOSED_STATUS;
    }
    // 7. No batch: the loop ends where it began. Nor is a batch that the
    // menu did not write in this cycle ever run: it is the one that was
    // there before the menu started (its exit was confirmed, or it wrote
    // nothing), so the loop ends as after a confirmed exit.
    // A menu whose save at its end failed ends the loop with that failure,
    // never with status 0 (a launch it handed over still runs: the user was
    // told, and asked for the launch).
    if (!ordinary_file_exists(dos, batch) || (stale && stamp_of(dos, batch) == stale)) {
      restore(dos, here);
      return menu_status == MENU_STATUS_NOT_SAVED ? MENU_STATUS_NOT_SAVED : 0;
    }
    // 8-9. The batch runs from the saved location.
    restore(dos, here);
    if (processes.run_command_line(batch) < 0) {
      // The batch's result is not examined, but an interpreter that cannot
      // be started at all would lose the launch without a word: say so, and
      // wait for a key so the message is read before the menu returns.
      console.write(with_path(CANNOT_RUN, sjis::from_host(dos.command_interpreter())) + "\r\n");
      console.wait_key();
    }
    // 10. Drivers loaded for the batch are unloaded.
    if (ordinary_file_exists(dos, device_list)) {
      if (auto deldrv = dos.find_program("DELDRV.EXE")) processes.run_program(*deldrv, {});
      dos.delete_file(device_list);
    }
    // 11. The batch goes.
    if (dos.delete_file(batch) != dos_error::none) {
      std::uint8_t attributes = 0;
      if (dos.get_attributes(batch, attributes) == dos_error::none) {
        restore(dos, here);
        console.write(with_path(CANNOT_DELETE, batch) + "\r\n");
        return 1;
      }
    }
    // 12. Back to the saved location for the next cycle.
    restore(dos, here);
  }
}

}  // namespace zolt
