// The blank record and the fixed-width text fields of a record.
#include "menu/model/app_data.h"

#include <cstring>

#include "platform/sjis.h"

namespace zolt {

AppRecord::AppRecord() {
  std::memset(name, ' ', sizeof name);
  std::memset(category, ' ', sizeof category);
  std::memset(directory, ' ', sizeof directory);
  std::memset(extension, ' ', sizeof extension);
  shortcut = ' ';
}

std::string field_text(const char* field, std::size_t width) {
  return std::string(field, width);
}

void set_field(char* field, std::size_t width, const std::string& value) {
  // Cut to the width in bytes; a double-byte character that the cut would
  // split is dropped whole, then the field is padded with blanks.
  std::string padded = sjis::cut(value, width);
  padded.resize(width, ' ');
  std::memcpy(field, padded.data(), width);
}

}  // namespace zolt
