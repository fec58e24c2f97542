// The settings of the timed launch: the time of day and the entry.
#pragma once

namespace zolt {

struct MenuState;

// Works on a copy of timedLaunch and writes it when the user presses
// RETURN on the last item: 1 then, 0 after ESC. Saving ZOLT_SYS.CFG is the
// caller's.
int timed_launch_settings(MenuState& state);

}  // namespace zolt
