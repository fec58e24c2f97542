// zolt import FILE [SETTINGS-FOLDER]: a document back into both data files,
// only when all of it is valid.
#include <fstream>
#include <iostream>
#include <iterator>

#include "menu/model/data_files.h"
#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_folder.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

namespace {

bool read_host_file(const std::string& name, std::string& bytes) {
  if (name == "-") {
    bytes.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return !std::cin.bad();
  }
  std::ifstream in(name, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

void print_problems(const std::vector<DocumentProblem>& problems, const std::string& file, std::ostream& err) {
  for (const DocumentProblem& p : problems) {
    err << file;
    if (p.line > 0) err << ":" << p.line;
    err << ": " << printable(p.message) << "\n";
  }
}

int zolt_import(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  for (const std::string& a : args) {
    if (a.size() > 1 && a[0] == '-') return zolt_usage_error(err, "unknown option \"" + a + "\"");
  }
  if (args.empty() || args.size() > 2) return zolt_usage_error(err, "import takes a file and one settings folder");
  const std::string& file = args[0];
  std::string text;
  if (!read_host_file(file, text)) {
    err << "zolt: cannot read " << file << "\n";
    return ZOLT_PROBLEMS;
  }
  const DocumentReading reading = read_document(text);
  if (!reading.ok) {
    print_problems(reading.problems, file == "-" ? "(standard input)" : file, err);
    err << "zolt: " << reading.problems.size() << (reading.problems.size() == 1 ? " problem" : " problems")
        << "; nothing was written\n";
    return ZOLT_PROBLEMS;
  }
  SettingsFolder folder(dos, args.size() == 2 ? sjis::from_host(args[1]) : std::string());
  if (!folder.replace_files(reading.data, TABLES_BOTH, err)) return ZOLT_PROBLEMS;
  int entries = 0;
  for (int n = 1; n <= APP_COUNT; ++n) entries += reading.data.table[static_cast<std::size_t>(n)].launch_class() != 0;
  out << "zolt: wrote " << utf8(folder.settings_path()) << " and " << utf8(folder.table_path()) << " (" << entries
      << (entries == 1 ? " entry" : " entries") << ")\n";
  return ZOLT_OK;
}

}  // namespace zolt
