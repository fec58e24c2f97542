// The deletion of an application: its record, and on request its start-up
// files.
#pragma once

#include <string>
#include <vector>

namespace zolt {

struct MenuState;

// Asks whether entry n's data is to be deleted, then whether its start-up
// files go too. 1 = the record was emptied (the shortcut letter freed), 0 =
// nothing changed. When both questions were answered with RETURN, files
// holds the start-up files to delete: they are deleted only once the table
// without the entry has been saved (delete_startup_files), so that a kill
// or a failed save never leaves the entry registered with its files gone.
int delete_application(MenuState& state, int n, std::vector<std::string>& files);

// Deletes the files that delete_application named (those that exist); each
// one that cannot be deleted is named on row 25 until a key is pressed.
void delete_startup_files(MenuState& state, const std::vector<std::string>& files);

}  // namespace zolt
