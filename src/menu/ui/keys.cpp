// Key codes and reading keys.
//
// The key table itself is the set of constants in keys.h: it is fixed before
// anything reads the keyboard and never changes. On a PC keyboard the front
// ends deliver ROLL UP on Page Down, ROLL DOWN on Page Up, HOME CLR on Home
// and HELP on End (the extended codes of an IBM PC keyboard).
#include "menu/ui/keys.h"

#include "menu/model/menu_state.h"

namespace zolt {

std::string read_key(MenuState& state) {
  return state.host.read_key();
}

std::string wait_key(MenuState& state) {
  for (;;) {
    std::string key = read_key(state);
    if (!key.empty()) return key;
    // Never spin: the front end waits for input with a short timeout.
    state.host.wait_for_input(POLL_WAIT_MS);
  }
}

void flush_keys(MenuState& state) {
  while (!read_key(state).empty()) {
  }
}

}  // namespace zolt
