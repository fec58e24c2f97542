// The text document of the host tool zolt: both data files of a settings
// folder (ZOLT_SYS.CFG and ZOLT_APL.CFG) as one UTF-8 TOML document.
//
//   [entry.12]                      each non-empty entry by its number
//   name = 'ゲーム'                  fields by name; text as the menu stores it,
//   category = ''                    without the blanks that pad the field
//   kind = 'batch'                  zol (1), batch (2), dummy (3), zol-other (5)
//   kind_number = 2
//   directory = 'C:\GAMES\XYZ'
//   extension = 'XYZ'
//   shortcut = 'X'
//   devices = [1, 16]               device selection as device numbers
//   ...
//   [settings]                      every setting by its name; last, so that
//   workEditor = 'VZ'               a document cut short misses one
//   ...
//   externalCommands = [ ten texts ]
//   deviceNames = [ sixteen texts ]
//   definedDevices = [1, 2]
//   ...
//   monochrome = 0
//
// Text that has no exact UTF-8 form (bytes that are not Shift-JIS, or
// characters that CP932 gives two codes) is written as { bytes = '83 41' },
// the Shift-JIS bytes in hexadecimal, so that every value comes back as the
// same bytes.
#pragma once

#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "menu/model/app_data.h"

namespace zolt {

// What the two data files hold.
struct DataTables {
  Settings settings;
  AppTable table{};    // records 1-100; record 0 stays blank
};

// The document for the tables. heading: comment lines (UTF-8, without "#")
// at the top; notes: comment lines written above an entry, by entry number.
std::string write_document(const DataTables& data, const std::vector<std::string>& heading,
                           const std::map<int, std::vector<std::string>>& notes = {});

struct DocumentProblem {
  int line = 0;          // 1-based line of the document; 0 when it has none
  std::string message;   // UTF-8
};

struct DocumentReading {
  bool ok = false;                        // data holds the document's tables
  DataTables data;
  std::vector<DocumentProblem> problems;  // every problem found, by line
};

// Reads a document and checks every value against what the data files can
// hold and what the menu's load would keep: text widths in Shift-JIS bytes,
// text that has no Shift-JIS form, the launch kinds, shortcut letters (A to
// Z, each used once), devices (a batch entry selects defined devices only),
// numbers in their ranges, entry numbers 1 to 100, and unknown or missing
// keys. ok only when no problem was found.
DocumentReading read_document(std::string_view text);

// Prints the problems as FILE:LINE: message, one a line.
void print_problems(const std::vector<DocumentProblem>& problems, const std::string& file, std::ostream& err);

// The launch kinds with their names, for messages and the document's notes:
// "zol (1), batch (2), dummy (3), zol-other (5)".
extern const char* const LAUNCH_KINDS;

// The names of the launch kinds in the document ("zol", "batch", "dummy",
// "zol-other"); "" for a kind of no class.
std::string launch_kind_word(int launch_kind);

}  // namespace zolt
