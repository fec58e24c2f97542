// zolt scan [--add] FOLDER [SETTINGS-FOLDER]: an entry for each folder below
// FOLDER that holds an AUTOEXEC file and is not registered yet.
//
// Decisions:
// - Every folder below FOLDER is visited, depth first, each once. A folder
//   that is a symbolic link is not followed (it leads out of the tree, or
//   back into it, where its folders are found by their own path); it is
//   named on standard error. FOLDER itself may be a link.
// - A folder qualifies with each AUTOEXEC.ext whose extension the
//   registration takes (its own rule, registered_extension: one to three
//   characters; not SYS, BAT, EXE, COM or the extension of the temporary
//   start-up files; none of * ? \ / . , : + = > < nor what DOS names cannot
//   hold) and whose path fits the directory field (30 bytes). The others are
//   named on standard error with the reason.
// - Registered means: an entry of kind ZOL or batch with that extension
//   whose directory is that folder, by whatever path it names it (a link,
//   another case, "..": the host folders are compared), or with the same
//   text when its directory cannot be found.
// - The proposal: the folder's name (cut to 32 bytes) as the name, the
//   folder and extension, kind ZOL when CONFIG.ext is there too, else batch;
//   no category, shortcut letter or devices. Proposals take the first free
//   entries in folder order.
// - Without --add the whole table is printed as a document with the
//   proposals in it (import replaces both files, so the document must hold
//   the entries that are there already). When there are more proposals than
//   free entries, the ones that fit are printed and the status is 1; --add
//   then adds none.
// - --add writes the table file only, after the same checks as import.
#include <algorithm>
#include <array>
#include <filesystem>
#include <set>

#include "menu/model/data_files.h"
#include "menu/model/dialog_rules.h"
#include "menu/model/probing.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_folder.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

namespace {

struct Proposal {
  std::string directory;    // upper case, as the entry holds it
  std::string extension;
  std::string name;
  int launch_kind = 2;
  std::string autoexec;     // the file found, for the note
  bool with_config = false;
};

std::string with_separator(const std::string& path) {
  if (!path.empty() && path.back() == '\\' && !sjis::is_trail_at(path, path.size() - 1)) return path;
  return path + "\\";
}

// Why the registration would refuse the extension ("" when it takes it):
// its own rule decides.
std::string extension_refusal(const MenuState& state, const std::string& extension) {
  if (extension.empty()) return "it has no extension";
  if (extension.size() > 3) return "its extension is longer than 3 characters";
  if (const char* why = registered_extension(state.startupExtension, extension).refused) {
    return "the extension " + extension + " is refused: " + why;
  }
  return "";
}

// The host folder a path names, with every link resolved; "" when none.
std::string real_folder(const Dos& dos, const std::string& dos_path) {
  const std::optional<ResolvedPath> resolved = dos.resolve(dos_path);
  if (!resolved || resolved->is_device) return {};
  std::error_code ec;
  const std::filesystem::path real = std::filesystem::canonical(resolved->host_path, ec);
  return ec ? std::string() : real.string();
}

bool is_link(const std::string& host_path) {
  std::error_code ec;
  return std::filesystem::is_symlink(std::filesystem::symlink_status(host_path, ec));
}

class Scanner {
 public:
  Scanner(SettingsFolder& folder, std::ostream& err) : folder_(folder), dos_(folder.dos()), err_(err) {
    // Where each registered entry's directory is on the host.
    for (int n = 1; n <= APP_COUNT; ++n) {
      const AppRecord& r = folder_.state().table[static_cast<std::size_t>(n)];
      if (r.launch_class() != 1 && r.launch_class() != 2) continue;
      registered_folders_[static_cast<std::size_t>(n)] = real_folder(dos_, trim(field_text(r.directory, sizeof r.directory)));
    }
  }

  void walk(const std::string& base) {
    std::vector<std::string> children;
    DirSearch search;
    FindEntry found;
    for (int rc = dos_.find_first(with_separator(base) + "*.*", dos_attr::all, search, found); rc == dos_error::none;
         rc = dos_.find_next(search, found)) {
      if ((found.attributes & dos_attr::directory) && found.name != "." && found.name != "..") {
        children.push_back(with_separator(base) + found.name);
      }
    }
    for (const std::string& child : children) {
      const std::optional<ResolvedPath> resolved = dos_.resolve(child);
      if (!resolved || resolved->is_device) continue;
      if (is_link(resolved->host_path)) {
        err_ << "zolt: skipped " << utf8(resolved->dos_path) << ": a symbolic link (scan follows no links)\n";
        continue;
      }
      std::error_code ec;
      const std::string real = std::filesystem::canonical(resolved->host_path, ec).string();
      if (ec || !visited_.insert(real).second) continue;   // a folder mounted twice
      examine(resolved->dos_path, real);
      walk(resolved->dos_path);
    }
  }

  std::vector<Proposal> proposals;
  int registered = 0;

 private:
  void examine(const std::string& directory, const std::string& real) {
    std::vector<std::string> files;
    DirSearch search;
    FindEntry found;
    const std::uint8_t files_only = dos_attr::read_only | dos_attr::hidden | dos_attr::system | dos_attr::archive;
    for (int rc = dos_.find_first(with_separator(directory) + "AUTOEXEC.*", files_only, search, found);
         rc == dos_error::none; rc = dos_.find_next(search, found)) {
      if (!(found.attributes & dos_attr::directory)) files.push_back(found.name);
    }
    const std::string upper_dir = sjis::upper_ascii(directory);
    for (const std::string& file : files) {
      const std::size_t dot = file.find('.');
      const std::string extension = sjis::upper_ascii(dot == std::string::npos ? "" : file.substr(dot + 1));
      const std::string shown = utf8(with_separator(directory) + file);
      if (const std::string why = extension_refusal(folder_.state(), extension); !why.empty()) {
        err_ << "zolt: skipped " << shown << ": " << why << "\n";
        continue;
      }
      if (upper_dir.size() > sizeof(AppRecord::directory)) {
        err_ << "zolt: skipped " << shown << ": the folder's path is " << upper_dir.size()
             << " bytes, an entry holds at most " << sizeof(AppRecord::directory) << "\n";
        continue;
      }
      if (const int n = registered_as(upper_dir, real, extension); n != 0) {
        err_ << "zolt: " << shown << " is registered as entry " << n << "\n";
        ++registered;
        continue;
      }
      Proposal p;
      p.directory = upper_dir;
      p.extension = extension;
      std::size_t start = directory.size();
      // The last component; a 5Ch second byte is no separator.
      for (std::size_t i = 0; i < directory.size(); i += sjis::char_length(directory, i)) {
        if (directory[i] == '\\') start = i + 1;
      }
      p.name = sjis::cut(directory.substr(std::min(start, directory.size())), sizeof(AppRecord::name));
      p.with_config = file_exists(dos_, with_separator(directory) + "CONFIG." + extension, EXISTS_ANY);
      p.launch_kind = p.with_config ? 1 : 2;
      p.autoexec = shown;
      proposals.push_back(p);
    }
  }

  int registered_as(const std::string& directory, const std::string& real, const std::string& extension) const {
    for (int n = 1; n <= APP_COUNT; ++n) {
      const AppRecord& r = folder_.state().table[static_cast<std::size_t>(n)];
      if (r.launch_class() != 1 && r.launch_class() != 2) continue;
      if (trim(field_text(r.extension, sizeof r.extension)) != extension) continue;
      const std::string& host = registered_folders_[static_cast<std::size_t>(n)];
      if (host.empty() ? trim(field_text(r.directory, sizeof r.directory)) == directory : host == real) return n;
    }
    return 0;
  }

  SettingsFolder& folder_;
  const Dos& dos_;
  std::ostream& err_;
  std::set<std::string> visited_;
  std::array<std::string, APP_COUNT + 1> registered_folders_{};
};

std::string number_list(const std::vector<int>& numbers) {
  std::string out;
  for (const int n : numbers) out += (out.empty() ? "" : ", ") + std::to_string(n);
  return out;
}

}  // namespace

int zolt_scan(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  bool add = false;
  std::vector<std::string> words;
  for (const std::string& a : args) {
    if (a == "--add") {
      add = true;
    } else if (a.size() > 1 && a[0] == '-') {
      return zolt_usage_error(err, "unknown option \"" + a + "\"", "scan");
    } else {
      words.push_back(a);
    }
  }
  if (words.empty() || words.size() > 2) return zolt_usage_error(err, "scan takes a folder and one settings folder", "scan");
  const std::string root = sjis::from_host(words[0]);
  SettingsFolder folder(dos, words.size() == 2 ? sjis::from_host(words[1]) : std::string());
  if (!folder.load(err)) return ZOLT_PROBLEMS;
  int error = dos_error::none;
  const std::optional<ResolvedPath> resolved = dos.resolve(root, &error);
  if (!resolved || !file_exists(dos, resolved->dos_path, EXISTS_ANY)) {
    err << "zolt: folder " << utf8(root) << " not found\n";
    return ZOLT_PROBLEMS;
  }

  Scanner scanner(folder, err);
  scanner.walk(resolved->dos_path);

  DataTables data = folder.tables();
  std::map<int, std::vector<std::string>> notes;
  std::vector<int> placed;
  std::size_t next = 0;
  for (int n = 1; n <= APP_COUNT && next < scanner.proposals.size(); ++n) {
    AppRecord& r = data.table[static_cast<std::size_t>(n)];
    if (r.launch_class() != 0) continue;
    const Proposal& p = scanner.proposals[next++];
    r = AppRecord();
    r.launch_kind = static_cast<std::int16_t>(p.launch_kind);
    set_field(r.name, sizeof r.name, p.name);
    set_field(r.directory, sizeof r.directory, p.directory);
    set_field(r.extension, sizeof r.extension, p.extension);
    notes[n] = {"Proposed by zolt scan: " + p.autoexec +
                (p.with_config ? " with CONFIG." + utf8(p.extension) + ": a ZOL launch" : ": a batch launch")};
    placed.push_back(n);
  }
  const std::size_t left = scanner.proposals.size() - next;
  if (left > 0) {
    err << "zolt: " << scanner.proposals.size() << " folders to propose but " << placed.size()
        << " free entries; not placed:";
    for (std::size_t i = next; i < scanner.proposals.size(); ++i) err << " " << scanner.proposals[i].autoexec;
    err << "\n";
  }

  const std::string document = write_document(
      data,
      document_heading(folder, "With the entries that zolt scan proposes for " + utf8(resolved->dos_path) +
                                   "; edit them, then zolt import this file."),
      notes);
  if (!add) {
    out << document;
    err << "zolt: " << placed.size() << (placed.size() == 1 ? " folder" : " folders") << " proposed"
        << (placed.empty() ? "" : " as entries " + number_list(placed)) << "\n";
    return left > 0 ? ZOLT_PROBLEMS : ZOLT_OK;
  }
  if (left > 0) {
    err << "zolt: nothing was added\n";
    return ZOLT_PROBLEMS;
  }
  if (placed.empty()) {
    out << "zolt: no folder to add\n";
    return ZOLT_OK;
  }
  // The same checks as import, on the same document.
  DocumentRules rules;
  rules.startup_extension = folder.state().startupExtension;
  const DocumentReading reading = read_document(document, rules);
  if (!reading.ok) {
    print_problems(reading, "(proposals)", err);
    err << "zolt: nothing was added\n";
    return ZOLT_PROBLEMS;
  }
  if (!folder.replace_files(reading.data, TABLES_APPS, err)) return ZOLT_PROBLEMS;
  out << "zolt: added " << (placed.size() == 1 ? "entry " : "entries ") << number_list(placed) << " to "
      << utf8(folder.table_path()) << "\n";
  return ZOLT_OK;
}

}  // namespace zolt
