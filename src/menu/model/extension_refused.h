// The test of a three-character extension that names an application's
// start-up files or another system's files.
#pragma once

#include <string>

namespace zolt {

struct MenuState;

// 0 when s (trimmed, in upper case) can serve as the extension, 1 when it is
// refused: SYS, BAT, EXE or COM; the extension of the temporary start-up
// files (startupExtension); or text holding one of * ? \ / . , : + = > <
// (looked for character by character, so the second byte of a double-byte
// character never counts). An empty extension is acceptable.
int extension_refused(const MenuState& state, const std::string& s);
// The same test with the extension of the temporary start-up files given.
int extension_refused(const std::string& startup_extension, const std::string& s);

}  // namespace zolt
