// The directory browser's list: a depth-first walk of a drive's folders.
//
// The walk goes down from each folder's search to the folders it found
// (Dos::find_first_in) with the host names in hand, so each folder is
// listed once and no path is resolved again from the drive's root: a tree
// of lower-case host names (the usual case on Linux) costs what one of
// upper-case names costs.
#include "menu/screens/settings/directory_tree.h"

#include "menu/model/probing.h"
#include "platform/dos.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

// The folders of the search that find_first or find_first_in just began
// (r its result, found its first entry), each followed by the folders below
// it; base is the searched folder's entry text (upper case).
void walk(const Dos& dos, int r, DirSearch& search, FindEntry& found, const std::string& base,
          std::vector<std::string>& list, int& count) {
  for (; r == dos_error::none; r = dos.find_next(search, found)) {
    if ((found.attributes & dos_attr::directory) == 0 || found.name == "." || found.name == "..") continue;
    ++count;
    if (count > DIRECTORY_LIST_LAST) {
      count = DIRECTORY_LIST_LAST;
      return;
    }
    std::string& entry = list[static_cast<std::size_t>(count)];
    entry = base + "\\" + found.name;
    // Each level holds a search of its own, so the deeper walk below does
    // not disturb this one. The entry's text is upper-cased as the base of
    // its own entries (the list is the walk of upper-cased paths).
    const std::string below = sjis::upper_ascii(entry);
    DirSearch inner;
    FindEntry inner_found;
    const int inner_r = dos.find_first_in(search, "*.*", dos_attr::all, inner, inner_found);
    walk(dos, inner_r, inner, inner_found, below, list, count);
    if (count >= DIRECTORY_LIST_LAST) return;
  }
}

}  // namespace

void collect_directory_tree(const Dos& dos, const std::string& path, std::vector<std::string>& list, int& count) {
  if (list.size() < static_cast<std::size_t>(DIRECTORY_LIST_LAST) + 1) list.resize(DIRECTORY_LIST_LAST + 1);
  const std::string base = without_trailing_separator(sjis::upper_ascii(sjis::trim(path)));
  if (count == 0) list[0] = path;
  if (probe_drive(dos, drive_number_of(dos, path)) < 0) return;
  DirSearch search;
  FindEntry found;
  const int r = dos.find_first(base + "\\*.*", dos_attr::all, search, found);
  walk(dos, r, search, found, base, list, count);
}

}  // namespace zolt
