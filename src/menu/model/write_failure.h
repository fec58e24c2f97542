// What stopped a write, as the screens tell it: from the DOS error the write
// returned (which the host layer took from the host's errno) and from what
// stands at the path now.
#pragma once

#include <string>

namespace zolt {

class Dos;

enum class WriteFailure {
  no_space,            // disk full, quota, the file-size limit
  write_protected,     // a write-protected medium or a read-only file system
  folder_in_the_way,   // a folder of that name
  read_only,           // a file with the read-only attribute
  folder_missing,      // a folder on the way is not there
  drive_unusable,      // a drive that is not ready or not mapped
  other,
};

WriteFailure classify_write_failure(const Dos& dos, const std::string& path, int error);

// A few words for row 25 ("ディスクの空き不足").
std::string write_failure_words(WriteFailure failure);
// A sentence for a window ("ディスクの空きが足りません。").
std::string write_failure_sentence(WriteFailure failure);

}  // namespace zolt
