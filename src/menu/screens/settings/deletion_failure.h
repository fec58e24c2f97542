// The message shown when a file that a screen deletes cannot be deleted.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// Deletes path when file_exists finds it (mode 0). When the deletion fails
// (write-protected disk, read-only file, a folder of that name), row 25 names
// the file with error_beep until a key is pressed, and the row is given back
// as it was. 0 = gone or never there, non-zero = still there.
int delete_if_present(MenuState& state, const std::string& path);

}  // namespace zolt
