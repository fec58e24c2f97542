// The test of a three-character extension.
#include "menu/model/extension_refused.h"

#include <string_view>

#include "menu/model/menu_state.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr std::string_view RESERVED[] = {"SYS", "BAT", "EXE", "COM"};
constexpr std::string_view REFUSED_CHARACTERS = "*?\\/.,:+=><";

}  // namespace

int extension_refused(const MenuState& state, const std::string& s) {
  return extension_refused(state.startupExtension, s);
}

int extension_refused(const std::string& startup_extension, const std::string& s) {
  const std::string x = sjis::upper_ascii(sjis::trim(s));
  for (std::string_view reserved : RESERVED) {
    if (x == reserved) return 1;
  }
  // DOS names do not tell case apart: ZOLEXT=tmp names the same files as
  // TMP, so the temporary extension is compared in upper case too.
  const std::string temporary = sjis::upper_ascii(sjis::trim(startup_extension));
  if (!temporary.empty() && x == temporary) return 1;
  for (std::size_t pos = 0; pos < x.size();) {
    const std::size_t length = sjis::char_length(x, pos);
    if (length == 1 && REFUSED_CHARACTERS.find(x[pos]) != std::string_view::npos) return 1;
    pos += length;
  }
  return 0;
}

}  // namespace zolt
