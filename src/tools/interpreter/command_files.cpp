// DEL and ERASE, REN and RENAME, MD and MKDIR, RD and RMDIR, TRUENAME, as
// MS-DOS 5/6 does them. Wildcards find ordinary files only: hidden and
// system files are neither deleted nor renamed, a read-only file is not
// deleted ("Access denied"), and a write-protected floppy takes nothing.
#include <cstdio>
#include <vector>

#include "platform/console_text.h"
#include "platform/dos_folder.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_dos.h"
#include "tools/interpreter/command_parsing.h"

namespace zolt {

namespace {

// A folder named (with or without its "\") stands for every file in it.
std::string files_of(const Dos& dos, const std::string& path) {
  if (ends_in_separator(path) || (!path.empty() && (path.back() == ':' || path.back() == '/'))) return path + "*.*";
  std::uint8_t attributes = 0;
  if (!has_wildcards(path) && dos.get_attributes(path, attributes) == dos_error::none &&
      (attributes & dos_attr::directory) != 0) {
    return path + "\\*.*";
  }
  return path;
}

// Every ordinary file a pattern finds, taken before any is changed. The
// search's result: 0, or file_not_found when there is none, or the error.
int found_files(const Dos& dos, const std::string& pattern, std::vector<FindEntry>& files) {
  DirSearch search;
  FindEntry entry;
  int r = dos.find_first(pattern, 0, search, entry);
  for (; r == dos_error::none; r = dos.find_next(search, entry)) files.push_back(entry);
  if (!files.empty()) return dos_error::none;
  return r == dos_error::no_more_files ? dos_error::file_not_found : r;
}

std::string folder_of(const std::string& pattern) {
  const std::string folder = folder_part(pattern);
  return folder.empty() ? "." : folder;
}

}  // namespace

int CommandInterpreter::DosCommands::del(CommandInterpreter& ci, const Call& call) {
  DeleteArguments a;
  if (const std::string error = parse_delete_arguments(call.tail, a); !error.empty()) {
    ci.say(error);
    return 1;
  }
  const std::string pattern = files_of(ci.dos_, a.path);
  if (!a.ask_each && deletes_whole_folder(pattern)) {
    for (;;) {
      std::optional<std::string> answer = ask_line(ci, "All files in directory will be deleted!\r\nAre you sure (Y/N)?");
      if (!answer) return 0;
      const std::string word = sjis::upper_ascii(trim_blanks_and_tabs(*answer));
      if (word == "N") return 0;
      if (word == "Y") break;
    }
  }
  std::vector<FindEntry> files;
  const int r = found_files(ci.dos_, pattern, files);
  if (r != dos_error::none) {
    drive_error(ci, r, pattern, false, "File not found");
    return 1;
  }
  std::string shown_folder;
  if (a.ask_each) {
    if (std::optional<ResolvedPath> folder = ci.dos_.resolve(folder_of(pattern))) {
      shown_folder = with_separator(folder->dos_path);
    }
  }
  int status = 0;
  for (const FindEntry& file : files) {
    if (a.ask_each) {
      const char key = ask_key(ci, visible_controls(shown_folder + file.name) + ",    Delete (Y/N)?", "YN");
      if (key == 0) break;
      if (key == 'N') continue;
    }
    const int d = (file.attributes & dos_attr::read_only) != 0 ? dos_error::access_denied
                                                                : ci.dos_.delete_file(folder_part(pattern) + file.name);
    if (d != dos_error::none) {
      drive_error(ci, d, pattern, true, "Access denied");
      status = 1;
      if (d == dos_error::write_protected || d == dos_error::not_ready) break;
    }
  }
  return status;
}

int CommandInterpreter::DosCommands::ren(CommandInterpreter& ci, const Call& call) {
  RenameArguments a;
  if (const std::string error = parse_rename_arguments(call.tail, a); !error.empty()) {
    ci.say(error);
    return 1;
  }
  const std::string duplicate = "Duplicate file name or file not found";
  std::vector<FindEntry> files;
  const int r = found_files(ci.dos_, a.from, files);
  if (r != dos_error::none) {
    drive_error(ci, r, a.from, false, duplicate);
    return 1;
  }
  const std::string folder = folder_part(a.from);
  DosFolderNames names;
  if (const int opened = names.open(ci.dos_, folder_of(a.from)); opened != dos_error::none) {
    drive_error(ci, opened, a.from, false, duplicate);
    return 1;
  }
  int status = 0;
  for (const FindEntry& file : files) {
    const std::string new_name = wildcard_name(a.to, file.name);
    if (new_name == file.name) continue;
    int error = dos_error::none;
    std::optional<ResolvedPath> target = names.entry(new_name, &error);
    // Another file of that name (not this one under another spelling) is
    // never written over.
    const bool taken = !target || target->is_device ||
                       (names.has(new_name) && sjis::upper_ascii(new_name) != sjis::upper_ascii(file.name));
    const int renamed = taken ? dos_error::access_denied : ci.dos_.rename_file(folder + file.name, folder + new_name);
    if (renamed != dos_error::none) {
      drive_error(ci, renamed, a.from, true, duplicate);
      status = 1;
      if (renamed == dos_error::write_protected || renamed == dos_error::not_ready) break;
      continue;
    }
    names.removed(file.name);
    names.made(new_name);
  }
  return status;
}

int CommandInterpreter::DosCommands::md(CommandInterpreter& ci, const Call& call) {
  std::string path;
  if (const std::string error = parse_one_argument(call.tail, true, path); !error.empty()) {
    ci.say(error);
    return 1;
  }
  const int r = ci.dos_.make_directory(path);
  if (r == dos_error::none) return 0;
  drive_error(ci, r, path, true, "Unable to create directory");
  return 1;
}

int CommandInterpreter::DosCommands::rd(CommandInterpreter& ci, const Call& call) {
  std::string path;
  if (const std::string error = parse_one_argument(call.tail, true, path); !error.empty()) {
    ci.say(error);
    return 1;
  }
  const auto refuse = [&] {
    ci.say("Invalid path, not directory,");
    ci.say("or directory not empty");
    return 1;
  };
  int error = dos_error::none;
  std::optional<ResolvedPath> target = ci.dos_.resolve(path, &error);
  if (!target) {
    if (error == dos_error::path_not_found || error == dos_error::file_not_found) return refuse();
    drive_error(ci, error, path, true, "Invalid path, not directory,\r\nor directory not empty");
    return 1;
  }
  const std::string current = std::string(1, static_cast<char>('A' + target->drive)) + ":\\" +
                              ci.dos_.current_directory(target->drive);
  if (!target->is_device && target->dos_path.size() > 3 && sjis::upper_ascii(target->dos_path) == sjis::upper_ascii(current)) {
    ci.say("Attempt to remove current directory - " + path);
    return 1;
  }
  // A read-only folder stays, as on DOS.
  std::uint8_t attributes = 0;
  if (ci.dos_.get_attributes(path, attributes) == dos_error::none && (attributes & dos_attr::read_only) != 0) {
    return refuse();
  }
  const int r = ci.dos_.remove_directory(path);
  if (r == dos_error::none) return 0;
  if (r == dos_error::write_protected || r == dos_error::not_ready) {
    drive_error(ci, r, path, true, "");
    return 1;
  }
  return refuse();
}

int CommandInterpreter::DosCommands::truename(CommandInterpreter& ci, const Call& call) {
  std::string path;
  if (const std::string error = parse_one_argument(call.tail, false, path); !error.empty()) {
    ci.say(error);
    return 1;
  }
  int error = dos_error::none;
  std::optional<ResolvedPath> resolved = ci.dos_.resolve(path.empty() ? "." : path, &error);
  if (!resolved) {
    drive_error(ci, error, path, false, "Path not found");
    return 1;
  }
  ci.out(ci.io_.out, visible_controls(resolved->dos_path) + "\r\n");
  return 0;
}

}  // namespace zolt
