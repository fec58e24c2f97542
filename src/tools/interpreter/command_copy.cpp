// COPY as MS-DOS 5/6 does it:
//
//   COPY A.TXT B.TXT          one file (binary)
//   COPY *.TXT D:\SAVE        each file into a folder, its name shown
//   COPY *.TXT *.BAK          each file under the name the wildcards give
//   COPY A.TXT+B.TXT C.TXT    joined into one file: text by default (each
//                             source up to its 1Ah, and a 1Ah at the end)
//   COPY A.TXT+B.TXT          B.TXT appended to A.TXT
//   COPY *.TXT ALL.TXT        several files into one: joined as with "+"
//   COPY CON NOTE.TXT         the console's lines up to ^Z (or its end)
//   COPY /B A.TXT+,,          the touch: A.TXT gets the time of now
//
// /A and /B stand for the name before them and the names after; /Y and
// /-Y (and COPYCMD) say whether to ask "Overwrite X (Yes/No/All)?"; by
// default the prompt asks and a batch file does not, as in MS-DOS 6.2.
// Hidden and system files are not copied (nor written over), read-only
// files are not written over. A plain copy keeps the source's time. The
// count line "N file(s) copied" ends every COPY.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/dos_folder.h"
#include "platform/dos_text.h"
#include "platform/file_copy.h"
#include "platform/sjis.h"
#include "tools/interpreter/command_dos.h"
#include "tools/interpreter/command_parsing.h"

namespace zolt {

namespace {

// One file to copy from.
struct SourceFile {
  std::string shown;        // as the listing names it: the folder as written and the name found
  std::string name;         // the name found
  FindEntry entry;          // what the search found (host_path empty for a device)
  bool con = false;         // the console
  bool nul = false;         // the null device
  char mode = 'B';
  char drive = 'C';         // its drive's letter
};

// Where the files go.
enum class Target { folder, pattern, file };

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now; false when the close reported a write error.
  bool close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool same_host_file(const struct stat& a, const std::string& host_path) {
  struct stat b {};
  return ::stat(host_path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool disk_full(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

char letter_of(const ResolvedPath& p) { return static_cast<char>('A' + p.drive); }

}  // namespace

struct CommandInterpreter::DosCommands::Copier {
  explicit Copier(CommandInterpreter& interpreter) : ci(interpreter) {}
  CommandInterpreter& ci;
  bool ask = false;           // ask before writing over a file
  bool all = false;           // "All" was answered
  std::string listing;        // shown names not yet written
  int copied = 0;
  bool failed = false;

  void show(const std::string& name) {
    listing += visible_controls(name) + "\r\n";
    if (listing.size() >= 16384) flush();
  }
  void flush() {
    if (!listing.empty()) ci.out(ci.io_.out, listing);
    listing.clear();
  }
  void say(const std::string& message) {
    flush();
    ci.say(message);
    failed = true;
  }
  void drive_trouble(int error, const std::string& path, bool writing, const std::string& fallback) {
    flush();
    DosCommands::drive_error(ci, error, path, writing, fallback);
    failed = true;
  }

  // The files one source names, in the order the search finds them; false
  // when the search could not look (the message is said).
  bool expand(const CopyItem& item, char default_mode, std::vector<SourceFile>& files, bool& listed) {
    std::string pattern = item.path;
    const char mode = item.mode != 0 ? item.mode : default_mode;
    int error = dos_error::none;
    std::optional<ResolvedPath> resolved = ci.dos_.resolve(pattern, &error);
    if (resolved && resolved->is_device) {
      SourceFile device;
      device.shown = device.name = name_part(pattern);
      device.con = resolved->host_path.empty();
      device.nul = !device.con;
      device.mode = device.con && item.mode == 0 ? 'A' : mode;
      device.drive = letter_of(*resolved);
      files.push_back(device);
      return true;
    }
    if (!resolved && error != dos_error::path_not_found && error != dos_error::file_not_found) {
      drive_trouble(error, pattern, false, "File not found - " + pattern);
      return false;
    }
    std::string shown_folder = folder_part(pattern);
    std::uint8_t attributes = 0;
    if (ends_in_separator(pattern) || (!pattern.empty() && pattern.back() == ':') ||
        (!has_wildcards(pattern) && ci.dos_.get_attributes(pattern, attributes) == dos_error::none &&
         (attributes & dos_attr::directory) != 0)) {
      // A folder stands for every file in it.
      shown_folder = ends_in_separator(pattern) || pattern.back() == ':' ? pattern : pattern + "\\";
      pattern = shown_folder + "*.*";
    }
    if (has_wildcards(pattern)) listed = true;
    DirSearch search;
    FindEntry found;
    int r = ci.dos_.find_first(pattern, 0, search, found);
    if (r != dos_error::none && r != dos_error::file_not_found && r != dos_error::no_more_files &&
        r != dos_error::path_not_found) {
      drive_trouble(r, pattern, false, "File not found - " + item.path);
      return false;
    }
    for (; r == dos_error::none; r = ci.dos_.find_next(search, found)) {
      SourceFile file;
      file.shown = shown_folder + found.name;
      file.name = found.name;
      file.entry = std::move(found);
      file.mode = mode;
      file.drive = resolved ? letter_of(*resolved) : static_cast<char>('A' + ci.dos_.current_drive());
      files.push_back(std::move(file));
    }
    return true;
  }

  // Asks before writing over an existing file; false to leave it.
  bool may_write_over(const std::string& shown) {
    if (!ask || all) return true;
    flush();
    const char key = DosCommands::ask_key(ci, "Overwrite " + visible_controls(shown) + " (Yes/No/All)?", "YNA");
    if (key == 'A') all = true;
    return key == 'Y' || key == 'A';
  }

  // Opens a source for reading: fd -1 for NUL and CON (read otherwise).
  bool open_source(const SourceFile& file, Fd& fd, struct stat& st) {
    if (file.con || file.nul) return true;
    int opened = -1;
    const int r = ci.dos_.open_read(file.entry, opened, &st);
    if (r != dos_error::none) {
      drive_trouble(r, file.shown, false, r == dos_error::access_denied ? "Access denied" : "File not found - " + file.shown);
      return false;
    }
    fd.reset(opened);
    return true;
  }

  // The bytes of one source onto out (an open file, or -1 for NUL, or the
  // console when to_console). False after a message when it failed.
  bool pour(const SourceFile& file, int in, long long size, int out, bool to_console,
            const ResolvedPath& target) {
    const bool text = file.mode == 'A';
    if (file.con) {
      // The console's lines up to ^Z or the end of its input.
      std::string line;
      std::string bytes;
      while (console_read_line(ci.io_.in, line)) {
        const std::size_t mark = line.find('\x1a');
        if (mark != std::string::npos) {
          bytes += line.substr(0, mark);
          break;
        }
        bytes += line + "\r\n";
      }
      return put_bytes(bytes, out, to_console, target);
    }
    if (file.nul) return true;
    if (to_console || out < 0) {
      // NUL takes everything; the console gets the text converted as all
      // console text is.
      if (!to_console) return true;
      std::string bytes;
      char buffer[65536];
      for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
      if (text) bytes = bytes.substr(0, bytes.find('\x1a'));
      return put_bytes(bytes, out, to_console, target);
    }
    const CopyOutcome done = copy_descriptor(in, out, text, size);
    if (done.error == 0) return true;
    if (done.reading) {
      say(std::string("Read fault error reading drive ") + file.drive);
    } else {
      write_failure(done.error, target);
    }
    return false;
  }

  bool put_bytes(const std::string& bytes, int out, bool to_console, const ResolvedPath& target) {
    if (to_console) {
      flush();
      ci.out(ci.io_.out, bytes);
      return true;
    }
    if (out < 0) return true;
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        write_failure(n < 0 ? errno : EIO, target);
        return false;
      }
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  void write_failure(int error, const ResolvedPath& target) {
    if (disk_full(error)) {
      say("Insufficient disk space");
    } else {
      say(std::string("Write fault error writing drive ") + letter_of(target));
    }
  }

  // Opens the target; false after the message.
  bool open_target(const ResolvedPath& target, bool append, Fd& fd) {
    int opened = -1;
    const int r = ci.dos_.open_write(target, append, opened);
    if (r != dos_error::none) {
      drive_trouble(r, target.dos_path, true, r == dos_error::path_not_found ? "Path not found" : "Access denied");
      return false;
    }
    fd.reset(opened);
    return true;
  }

  // Takes away what a failed copy left of a file it made.
  void discard(const ResolvedPath& target, int fd, bool append, off_t old_size) {
    if (target.is_device) return;
    if (append) {
      if (fd >= 0 && ::ftruncate(fd, old_size) != 0) return;
      return;
    }
    ::unlink(target.host_path.c_str());
  }

  void copy_each(std::vector<SourceFile>& files, Target kind, const std::string& dest, DosFolderNames& folder,
                 const std::optional<ResolvedPath>& single, char dest_mode, bool listed) {
    for (SourceFile& file : files) {
      if (listed) show(file.shown);
      std::optional<ResolvedPath> target;
      std::string target_name;
      int error = dos_error::none;
      if (kind == Target::file) {
        target = single;
      } else {
        target_name = kind == Target::folder ? file.name : wildcard_name(name_part(dest), file.name);
        target = folder.entry(target_name, &error);
        if (!target) {
          say("Path not found");
          return;
        }
      }
      Fd in;
      struct stat st {};
      if (!open_source(file, in, st)) continue;
      const bool con_out = target->is_device && target->host_path.empty();
      // A name the folder does not hold is no file yet: neither the source
      // nor one to write over.
      const bool exists = kind == Target::file || folder.has(target_name);
      if (exists && !target->is_device && !file.con && !file.nul && same_host_file(st, target->host_path)) {
        say("File cannot be copied onto itself");
        continue;
      }
      struct stat existing {};
      if (ask && !all && exists && !target->is_device && ::stat(target->host_path.c_str(), &existing) == 0 &&
          !may_write_over(kind == Target::file ? dest : folder_part(dest) + target_name)) {
        continue;
      }
      Fd out;
      if (!con_out && !open_target(*target, false, out)) continue;
      const bool ok = pour(file, in.get(), file.con || file.nul ? -1 : st.st_size, out.get(), con_out, *target) &&
                      (dest_mode != 'A' || put_bytes("\x1a", out.get(), con_out, *target));
      if (ok && out.get() >= 0 && !file.con && !file.nul) {
        // A plain copy keeps the time of its source, as on DOS.
        const timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
        ::futimens(out.get(), times);
      }
      if (!ok) {
        discard(*target, out.get(), false, 0);
        return;
      }
      if (!out.close()) {
        write_failure(EIO, *target);
        discard(*target, -1, false, 0);
        return;
      }
      if (!target_name.empty()) folder.made(target_name);
      ++copied;
    }
  }

  void join(std::vector<SourceFile>& files, const ResolvedPath& target, char dest_mode) {
    // The first source may be the target itself: the others are added to it.
    struct stat first {};
    bool append = false;
    Fd first_in;
    if (!files.front().con && !files.front().nul && !target.is_device) {
      if (!open_source(files.front(), first_in, first)) return;
      append = same_host_file(first, target.host_path);
    }
    const bool con_out = target.is_device && target.host_path.empty();
    struct stat before {};
    if (append) ::stat(target.host_path.c_str(), &before);
    Fd out;
    if (!con_out && !open_target(target, append, out)) return;
    if (append && files.size() == 1) {
      // "COPY A.TXT+,,": nothing to add, the file gets the time of now.
      ::futimens(out.get(), nullptr);
      show(files.front().shown);
      if (out.close()) ++copied;
      return;
    }
    bool ok = true;
    for (std::size_t i = 0; i < files.size() && ok; ++i) {
      const SourceFile& file = files[i];
      show(file.shown);
      if (i == 0 && append) continue;
      Fd in;
      struct stat st {};
      if (i == 0 && !append) {
        in.reset(first_in.get() >= 0 ? ::dup(first_in.get()) : -1);
        st = first;
      } else if (!open_source(file, in, st)) {
        continue;
      }
      if (!target.is_device && !file.con && !file.nul && same_host_file(st, target.host_path)) {
        say("Content of destination lost before copy");
        continue;
      }
      ok = pour(file, in.get(), -1, out.get(), con_out, target);
    }
    if (ok && dest_mode == 'A') ok = put_bytes("\x1a", out.get(), con_out, target);
    if (!ok) {
      discard(target, out.get(), append, before.st_size);
      return;
    }
    if (!out.close()) {
      write_failure(EIO, target);
      return;
    }
    ++copied;
  }

  int run(const CopyArguments& a) {
    // The sources, each expanded; a source that names nothing is passed
    // over when others are joined to it.
    const bool joined = a.joined;
    std::vector<SourceFile> files;
    bool listed = false;
    for (const CopyItem& item : a.sources) {
      if (!expand(item, joined ? 'A' : 'B', files, listed)) return finish();
    }
    if (files.empty()) {
      say("File not found - " + a.sources.front().path);
      return finish();
    }

    // The destination: a folder, a wildcard name in a folder, or one file.
    std::string dest = a.destination ? a.destination->path : std::string();
    if (!a.destination && joined) dest = a.sources.front().path;
    Target kind = Target::file;
    std::string folder_path;
    std::uint8_t attributes = 0;
    if (dest.empty()) {
      kind = Target::folder;
      folder_path = ".";
    } else if (ends_in_separator(dest) || dest.back() == ':' || dest.back() == '/') {
      kind = Target::folder;
      folder_path = dest;
    } else if (has_wildcards(name_part(dest))) {
      kind = Target::pattern;
      folder_path = folder_part(dest).empty() ? "." : folder_part(dest);
    } else if (ci.dos_.get_attributes(dest, attributes) == dos_error::none && (attributes & dos_attr::directory)) {
      kind = Target::folder;
      folder_path = dest;
      dest += "\\";
    }
    DosFolderNames folder;
    std::optional<ResolvedPath> single;
    if (kind != Target::file) {
      const int r = folder.open(ci.dos_, folder_path);
      if (r != dos_error::none) {
        drive_trouble(r, folder_path, true,
                      r != dos_error::path_not_found ? "Access denied"
                      : kind == Target::folder       ? "Invalid directory"
                                                     : "Path not found");
        return finish();
      }
    } else {
      int error = dos_error::none;
      single = ci.dos_.resolve(dest, &error);
      if (!single) {
        drive_trouble(error, dest, true, "Path not found");
        return finish();
      }
    }

    // Several files into one are joined, as with "+".
    const bool joining = joined || (kind == Target::file && files.size() > 1);
    const char dest_mode = a.destination && a.destination->mode != 0 ? a.destination->mode : (joining ? 'A' : 'B');
    if (joining) {
      if (!joined) {
        for (SourceFile& file : files) {
          if (a.sources.front().mode == 0) file.mode = 'A';
        }
      }
      if (kind != Target::file) {
        // Joined into a folder: under the first source's name (or the name
        // its wildcards give).
        const std::string name =
            kind == Target::folder ? files.front().name : wildcard_name(name_part(dest), files.front().name);
        int error = dos_error::none;
        single = folder.entry(name, &error);
        if (!single) {
          say("Path not found");
          return finish();
        }
      }
      join(files, *single, dest_mode);
    } else {
      copy_each(files, kind, dest, folder, single, dest_mode, listed);
    }
    return finish();
  }

  int finish() {
    flush();
    char line[64];
    std::snprintf(line, sizeof line, "%9d file(s) copied\r\n", copied);
    ci.out(ci.io_.out, line);
    return failed && copied == 0 ? 1 : 0;
  }
};

int CommandInterpreter::DosCommands::copy(CommandInterpreter& ci, const Call& call) {
  CopyArguments a;
  const std::string error = parse_copy_arguments(call.tail, ci.dos_.get_env("COPYCMD").value_or(""), a);
  if (!error.empty()) {
    ci.say(error);
    return 1;
  }
  Copier copier(ci);
  // Asked at the prompt and with /-Y; a batch file writes over files
  // without asking unless it says /-Y.
  copier.ask = a.confirm > 0 || (a.confirm == 0 && call.frame == nullptr);
  return copier.run(a);
}

}  // namespace zolt
