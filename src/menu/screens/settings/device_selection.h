// The choice of the character devices that a batch-launched entry loads.
#pragma once

namespace zolt {

struct MenuState;

// Marks the defined slots that entry n loads. 1 = RETURN wrote the entry's
// device selection (only slots that are defined can be in it), 0 = ESC,
// nothing changed.
int select_devices(MenuState& state, int n);

}  // namespace zolt
