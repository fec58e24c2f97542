// zolt export [-o FILE] [SETTINGS-FOLDER]: both data files as one document.
#include <fstream>

#include "platform/sjis.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_folder.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

int zolt_export(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string output = "-";
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) return zolt_usage_error(err, "-o needs a file name");
      output = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return zolt_usage_error(err, "unknown option \"" + args[i] + "\"");
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() > 1) return zolt_usage_error(err, "export takes one settings folder");

  SettingsFolder folder(dos, words.empty() ? std::string() : sjis::from_host(words[0]));
  if (!folder.load(err)) return ZOLT_PROBLEMS;
  const std::string document = write_document(
      folder.tables(), document_heading(folder, "Written by zolt export; zolt import FILE puts it back."));
  if (output == "-") {
    out << document;
    return out.good() ? ZOLT_OK : ZOLT_PROBLEMS;
  }
  std::ofstream file(output, std::ios::binary | std::ios::trunc);
  file << document;
  file.close();
  if (!file) {
    err << "zolt: cannot write " << output << "\n";
    return ZOLT_PROBLEMS;
  }
  return ZOLT_OK;
}

}  // namespace zolt
