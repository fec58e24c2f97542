// The deletion of an application: its record, and on request its start-up
// files.
#pragma once

namespace zolt {

struct MenuState;

// Asks whether entry n's data is to be deleted, then whether its start-up
// files go too. 1 = the record was emptied (the shortcut letter freed, the
// files deleted when both questions were answered with RETURN), 0 = nothing
// changed.
int delete_application(MenuState& state, int n);

}  // namespace zolt
