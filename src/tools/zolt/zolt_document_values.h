// The pieces the reader of the document is made of (zolt_document_read.cpp,
// zolt_document_settings.cpp): the problems found so far and the readers of
// single values. Every file that uses it includes toml++ through
// zolt_toml.h.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "menu/model/app_data.h"
#include "tools/zolt/zolt_document.h"
#include "tools/zolt/zolt_toml.h"

namespace zolt::document {

// Where a node of the document begins.
struct Position {
  int line = 0;
  int column = 0;
};
Position position_of(const toml::node& node);
Position position_of(const toml::key& key);

// The problems of one document: the first PROBLEMS_SHOWN by position are
// kept (a problem found later may come earlier in the document), the others
// only counted, so that any document takes bounded memory.
class Problems {
 public:
  void add(Position at, std::string message);
  std::size_t count() const { return count_; }
  // The kept ones in document order, and the number left out.
  std::vector<DocumentProblem> sorted(std::size_t& left_out) &&;

 private:
  struct Kept {
    DocumentProblem problem;
    std::size_t order;   // ties keep the order in which they were found
  };
  static bool before(const Kept& a, const Kept& b);
  std::vector<Kept> kept_;   // a heap, the last in document order on top
  std::size_t count_ = 0;
};

// A text value as Shift-JIS bytes (a TOML string, or { bytes = 'hex' }),
// checked against its width; a line of the settings file cannot hold a line
// feed or the end-of-file mark.
std::optional<std::string> read_text(const toml::node& node, const std::string& what, std::size_t width,
                                     bool settings_line, Problems& problems);
std::optional<long long> read_number(const toml::node& node, const std::string& what, long long low,
                                     long long high, Problems& problems);
// A list of device numbers 1-16 as the 16-bit mask.
std::optional<int> read_devices(const toml::node& node, const std::string& what, Problems& problems);

// Text for a message: the value in quotes as the document would write it.
std::string shown(const std::string& sjis_bytes);

// Reads [settings] into s; definedDevices is nullopt when it could not be
// read.
std::optional<int> read_settings_table(const toml::table& table, Position table_at, const DocumentRules& rules,
                                       Settings& s, Problems& problems);

}  // namespace zolt::document
