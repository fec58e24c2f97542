// Fuzz target: the field editor under any keys, starting text, width, column
// and mode. The field that it leaves on screen is the text it returns, and
// no double-byte character is ever split at the field's end.
//
// Input: width, column, mode, the length of the starting text, the text,
// then one key per byte (F0h and up pick an editing key, 80h-9Fh and
// E0h-EFh take the next byte as a double-byte character, anything else is
// that one byte). RETURN ends every script.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "menu/model/menu_state.h"
#include "menu/ui/field_editor.h"
#include "menu/ui/keys.h"
#include "platform/clock.h"
#include "platform/dos.h"
#include "platform/drives.h"
#include "platform/headless.h"
#include "platform/host.h"
#include "platform/processes.h"
#include "platform/sjis.h"

namespace {

using namespace zolt;

struct World {
  World() : front(clock) {
    std::string error;
    auto drives = DriveMap::parse("C=/nonexistent-zolt-fuzz", "/", error);
    if (!drives) std::abort();
    dos = std::make_unique<Dos>(std::move(*drives));
    host = std::make_unique<Host>(*dos, front, clock, processes);
    front.set_idle_limit_ms(1000);
  }
  ManualClock clock;
  HeadlessFrontEnd front;
  RecordingProcesses processes;
  std::unique_ptr<Dos> dos;
  std::unique_ptr<Host> host;
};

void check(bool ok) {
  if (!ok) std::abort();
}

const std::string EDITING_KEYS[] = {KEY_LEFT, KEY_RIGHT, KEY_INS,  KEY_DEL, KEY_BS,   KEY_HOME_CLR,
                                    KEY_HELP, KEY_TAB,   KEY_F1,   " ",     "　",     "ｶ",
                                    "ﾞ",      "ガ",      KEY_UP,   KEY_ROLL_UP};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const int width = 1 + data[0] % 40;
  const int col = 1 + data[1] % (80 - width);
  const int mode = data[2] % 5 - 2;
  std::size_t pos = 4;
  const std::size_t text_length = std::min<std::size_t>(data[3] % 48, size - pos);
  const std::string text(reinterpret_cast<const char*>(data + pos), text_length);
  pos += text_length;

  World w;
  for (; pos < size; ++pos) {
    const std::uint8_t b = data[pos];
    if (b >= 0xF0) {
      w.front.push_key(EDITING_KEYS[b - 0xF0]);
    } else if (((b >= 0x80 && b <= 0x9F) || b >= 0xE0) && pos + 1 < size) {
      w.front.push_key(std::string{static_cast<char>(b), static_cast<char>(data[pos + 1])});
      ++pos;
    } else {
      w.front.push_key(std::string(1, static_cast<char>(b)));
    }
  }
  w.front.push_key(KEY_RETURN);

  MenuState state(*w.host);
  Screen& screen = w.host->screen;
  screen.locate(7, col);
  std::string key;
  std::string result;
  // An ending key among the keys ends editing early; the rest is edited
  // again from the result, as a dialog does, until RETURN.
  do {
    screen.locate(7, col);
    result = edit_field(state, result.empty() && key.empty() ? text : result, width, key, mode);
    check(screen.text_colour() == 7 && !screen.cursor_shown());
    check(result.size() <= static_cast<std::size_t>(width));
    // No character of the result reaches past the field, and none is cut.
    check(sjis::cut(result, static_cast<std::size_t>(width)) == result);
    if (!result.empty()) {
      std::size_t last = 0;
      for (std::size_t p = 0; p < result.size(); p += sjis::char_length(result, p)) last = p;
      check(!(sjis::is_lead(static_cast<unsigned char>(result[last])) && last + 1 == result.size()));
    }
    // The field on screen is the result followed by blanks.
    const std::string shown = screen.row_text(7).substr(static_cast<std::size_t>(col - 1), static_cast<std::size_t>(width));
    check(shown.compare(0, result.size(), result) == 0);
    check(sjis::trim(shown.substr(result.size())).empty());
  } while (key != KEY_RETURN);
  return 0;
}
