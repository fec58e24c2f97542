// The directory browser's list: a depth-first walk of a drive's folders.
#include "menu/screens/settings/directory_tree.h"

#include "menu/model/probing.h"
#include "platform/dos.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

}  // namespace

void collect_directory_tree(const Dos& dos, const std::string& path, std::vector<std::string>& list, int& count) {
  if (list.size() < static_cast<std::size_t>(DIRECTORY_LIST_LAST) + 1) list.resize(DIRECTORY_LIST_LAST + 1);
  const std::string base = without_trailing_separator(sjis::upper_ascii(sjis::trim(path)));
  if (count == 0) list[0] = path;
  if (probe_drive(dos, drive_number_of(dos, path)) < 0) return;

  // Each level holds a search of its own, so the deeper walk below does not
  // disturb this one.
  DirSearch search;
  FindEntry found;
  for (int r = dos.find_first(base + "\\*.*", dos_attr::all, search, found); r == dos_error::none;
       r = dos.find_next(search, found)) {
    if ((found.attributes & dos_attr::directory) == 0 || found.name == "." || found.name == "..") continue;
    ++count;
    if (count > DIRECTORY_LIST_LAST) {
      count = DIRECTORY_LIST_LAST;
      return;
    }
    std::string& entry = list[static_cast<std::size_t>(count)];
    entry = base + "\\" + found.name;
    // A copy: the recursion writes further entries of the list.
    const std::string below = entry;
    collect_directory_tree(dos, below, list, count);
    if (count >= DIRECTORY_LIST_LAST) return;
  }
}

}  // namespace zolt
