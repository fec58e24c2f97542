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

#include <cstddef>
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
  int column = 0;        // 1-based column (in characters) on that line; 0 when none
  std::string message;   // UTF-8
};

// A document longer than this is refused unread: both files as text take
// some 60 KB at most (every byte of every field written as hexadecimal), so
// the limit leaves room for any comments and bounds the memory a document
// can take.
inline constexpr std::size_t DOCUMENT_SIZE_LIMIT = 1u << 20;
// Problems kept and reported: the first ones by line; the rest are counted.
inline constexpr std::size_t PROBLEMS_SHOWN = 100;

struct DocumentReading {
  bool ok = false;                        // data holds the document's tables
  DataTables data;
  std::vector<DocumentProblem> problems;  // the first PROBLEMS_SHOWN problems, by line
  std::size_t more_problems = 0;          // how many more were found
  std::size_t problem_count() const { return problems.size() + more_problems; }
};

// What the rules of the menu depend on beyond the document.
struct DocumentRules {
  std::string startup_extension = "TMP";   // the temporary start-up files' (ZOLEXT)
};

// Reads a document and takes a value only when the menu would store it as
// it is: what the files can hold (text widths in Shift-JIS bytes, text that
// has a Shift-JIS form, numbers in their ranges, entries 1 to 100, no
// unknown or missing keys), what the menu's load keeps (blanks at the ends
// of a setting, lower case in a directory, extension or shortcut letter, a
// kind, a letter or a device the load would change or drop are problems),
// and what the registration and the settings dialogs take (dialog_rules: an
// entry needs a name, and unless it is a dummy title a directory and an
// extension; refused extensions, directories, letters, timed launches, an
// empty work editor, a defined device without a name). ok only when no
// problem was found.
DocumentReading read_document(std::string_view text, const DocumentRules& rules = {});

// Prints the problems as FILE:LINE:COLUMN: message, one a line, and the
// count of those left out.
void print_problems(const DocumentReading& reading, const std::string& file, std::ostream& err);

// A value of Shift-JIS bytes as the document writes it: a TOML string when
// the bytes have an exact UTF-8 form, else { bytes = 'hex' }.
std::string text_value(std::string_view bytes);
// UTF-8 text as a TOML string: literal ('...') when it can be, else a basic
// string ("...") with every control character escaped.
std::string toml_string(const std::string& utf8);

// The launch kinds with their names, for messages and the document's notes:
// "zol (1), batch (2), dummy (3), zol-other (5)".
extern const char* const LAUNCH_KINDS;

// The names of the launch kinds in the document ("zol", "batch", "dummy",
// "zol-other"); "" for a kind of no class.
std::string launch_kind_word(int launch_kind);

}  // namespace zolt
