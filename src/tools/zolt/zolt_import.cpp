// zolt import [--dry-run] FILE [SETTINGS-FOLDER]: a document back into both
// data files, only when all of it is valid.
//
// The files are written with the menu's own save, together: both new files
// written and flushed beside the old ones, then put in place as one change
// (save_tables with SaveMode::together), so that a kill at any moment leaves
// both old files or, once the next start of the menu or of zolt has
// finished it, both new ones; a file that cannot be written leaves both as
// they were.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "menu/model/data_files.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_folder.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

namespace {

// Why a file cannot be read, in our words.
std::string read_failure(int error) {
  switch (error) {
    case ENOENT: return "there is no such file";
    case EACCES:
    case EPERM: return "permission to read it is denied";
    case EISDIR: return "it is a folder, not a document";
    case ENOTDIR: return "a part of its path is not a folder";
    case ENAMETOOLONG: return "its name is too long";
    case ELOOP: return "its path has too many symbolic links";
    default: return std::string("the host cannot read it (") + std::strerror(error) + ")";
  }
}

// The document's bytes, at most DOCUMENT_SIZE_LIMIT + 1 of them (a longer
// one is then refused by read_document without being held whole). "" and a
// message on failure.
bool read_document_file(const std::string& name, std::string& bytes, std::string& why) {
  const bool standard_input = name == "-";
  const int fd = standard_input ? 0 : ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    why = read_failure(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    if (!standard_input) ::close(fd);
    why = read_failure(EISDIR);
    return false;
  }
  bytes.clear();
  char buffer[65536];
  int error = 0;
  while (bytes.size() <= DOCUMENT_SIZE_LIMIT) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  if (!standard_input) ::close(fd);
  if (error != 0) {
    why = read_failure(error);
    return false;
  }
  return true;
}

std::string count_of(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

void print_problems(const DocumentReading& reading, const std::string& file, std::ostream& err) {
  for (const DocumentProblem& p : reading.problems) {
    err << file;
    if (p.line > 0) err << ":" << p.line;
    if (p.line > 0 && p.column > 0) err << ":" << p.column;
    err << ": " << printable(p.message) << "\n";
  }
  if (reading.more_problems > 0) {
    err << file << ": " << count_of(reading.more_problems, "more problem", "more problems")
        << " after these (only the first " << PROBLEMS_SHOWN << " are shown)\n";
  }
}

int zolt_import(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool dry_run = false;
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--dry-run") {
      dry_run = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return zolt_usage_error(err, "unknown option \"" + a + "\"", "import");
    } else {
      words.push_back(a);
    }
  }
  if (words.empty() || words.size() > 2) {
    return zolt_usage_error(err, "import takes a file and one settings folder", "import");
  }
  const std::string& file = words[0];
  const std::string shown_file = file == "-" ? "(standard input)" : file;
  std::string text, why;
  if (!read_document_file(file, text, why)) {
    err << "zolt: cannot read " << printable(shown_file) << ": " << why << "\n";
    return ZOLT_PROBLEMS;
  }
  SettingsFolder folder(dos, words.size() == 2 ? sjis::from_host(words[1]) : std::string());
  DocumentRules rules;
  rules.startup_extension = folder.state().startupExtension;
  const DocumentReading reading = read_document(text, rules);
  if (!reading.ok) {
    print_problems(reading, printable(shown_file), err);
    err << "zolt: " << count_of(reading.problem_count(), "problem", "problems") << "; nothing was written\n";
    return ZOLT_PROBLEMS;
  }
  int entries = 0;
  for (int n = 1; n <= APP_COUNT; ++n) entries += reading.data.table[static_cast<std::size_t>(n)].launch_class() != 0;
  const std::string what = utf8(folder.settings_path()) + " and " + utf8(folder.table_path()) + " (" +
                           count_of(static_cast<std::size_t>(entries), "entry", "entries") + ")";
  if (dry_run) {
    int error = dos_error::none;
    if (!dos.resolve(folder.settings_path(), &error)) {
      err << "zolt: " << printable(shown_file) << " is in order, but the settings folder " << utf8(folder.directory())
          << " cannot be reached (" << (error == dos_error::path_not_found ? "it does not exist" : "its drive cannot be used")
          << ")\n";
      return ZOLT_PROBLEMS;
    }
    out << "zolt: " << printable(shown_file) << " is in order; it would write " << what
        << " (--dry-run: nothing was written)\n";
    return ZOLT_OK;
  }
  folder.finish_earlier_saves(err);
  if (!folder.replace_files(reading.data, TABLES_BOTH, err)) return ZOLT_PROBLEMS;
  out << "zolt: wrote " << what << "\n";
  return ZOLT_OK;
}

}  // namespace zolt
