// The directory browser's list: every folder of a drive in walk order.
#pragma once

#include <string>
#include <vector>

namespace zolt {

class Dos;

// The list's last index: entry 0 is the drive itself, entries 1 to 1024 its
// folders.
inline constexpr int DIRECTORY_LIST_LAST = 1024;

// Appends the folders below path to list (depth first, each folder followed
// by all of its subfolders, in the order the file system returns them) and
// advances count, the index of the last entry written. With count 0, entry 0
// becomes path itself. A drive that is not ready (or not usable) adds
// nothing and is never searched. The walk ends once entry 1024 is written.
// list grows to 1025 entries when it is shorter.
void collect_directory_tree(const Dos& dos, const std::string& path, std::vector<std::string>& list, int& count);

}  // namespace zolt
