// zolt export [-o FILE] [SETTINGS-FOLDER]: both data files as one document.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sjis.h"
#include "platform/write_all.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_folder.h"
#include "tools/zolt/zolt_output.h"
#include "tools/zolt/zolt_tool.h"

namespace zolt {

int zolt_export(Dos& dos, const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string output = "-";
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "-o") {
      if (i + 1 >= args.size()) return zolt_usage_error(err, "-o needs a file name", "export");
      output = args[++i];
    } else if (args[i].size() > 1 && args[i][0] == '-') {
      return zolt_usage_error(err, "unknown option \"" + args[i] + "\"", "export");
    } else {
      words.push_back(args[i]);
    }
  }
  if (words.size() > 1) return zolt_usage_error(err, "export takes one settings folder", "export");

  SettingsFolder folder(dos, words.empty() ? std::string() : sjis::from_host(words[0]));
  if (!folder.load(err)) return ZOLT_PROBLEMS;
  const std::string document = write_document(
      folder.tables(), document_heading(folder, "Written by zolt export; zolt import FILE puts it back."));
  if (output == "-") {
    out << document;
    return ZOLT_OK;   // a failed write is told at the end (finish_standard_output)
  }
  const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  int error = fd < 0 ? errno : write_all(fd, document);
  if (fd >= 0 && ::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    err << "zolt: cannot write " << printable(output) << ": "
        << (fd < 0 ? open_error_text(error) : write_error_text(error)) << "\n";
    return ZOLT_PROBLEMS;
  }
  return ZOLT_OK;
}

}  // namespace zolt
