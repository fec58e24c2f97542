// The rules by which the registration and the settings dialogs take a value
// typed into them: the value they store for it, or that they refuse it. The
// dialogs apply them when a field is left or the dialog confirms; the host
// tool zolt asks the same functions whether a value of its document is one
// that the menu would store as it is, and check asks them of the files.
#pragma once

#include <cstddef>
#include <string>

namespace zolt {

// A value as a dialog takes it: the value it stores, or refused (the field
// becomes empty) with the reason in English, for the host tool's messages
// (the dialogs only test it: a refused value is never explained on screen).
struct TakenValue {
  std::string value;
  const char* refused = nullptr;
};

// -- The registration of an application -------------------------------------
// Name and category: trimmed, cut to 32 and 26 bytes.
std::string registered_name(const std::string& typed);
std::string registered_category(const std::string& typed);
// The directory: upper case, trimmed, cut to 30 bytes, one trailing "\"
// removed; refused unless it begins with a drive letter and ":" and holds
// only characters of DOS names. Whether the folder exists is a test of its
// own: the screen makes it with file_exists, zolt check reports it.
TakenValue registered_directory(const std::string& typed);
// startup_extension: that of the temporary start-up files
// (MenuState::startupExtension), which extension_refused refuses.
// The extension of the start-up files: upper case, trimmed, cut to 3 bytes;
// refused by extension_refused, or when it holds a character that DOS names
// cannot hold. Empty is taken (the registration test then wants one).
TakenValue registered_extension(const std::string& startup_extension, const std::string& typed);
// The shortcut letter: upper case, trimmed, cut to 1 byte; empty is taken
// (no letter), anything else is refused unless it is a letter A to Z whose
// place in shortcuts (26 "0"/"1", the letters other entries have) is "0".
TakenValue registered_shortcut(const std::string& typed, const std::string& shortcuts);
// The registration test of RETURN on the last field: 0 when an entry with
// these values can be written, else the bits of what it lacks.
inline constexpr int REGISTRATION_NO_NAME = 1;
inline constexpr int REGISTRATION_NO_DIRECTORY = 2;   // not for a dummy title (kind 3)
inline constexpr int REGISTRATION_NO_EXTENSION = 4;   // not for a dummy title
int registration_refused(int launch_kind, const std::string& name, const std::string& directory,
                         const std::string& extension);

// -- The settings dialogs ------------------------------------------------------
// A text of the environment settings (the editors, the file manager, the
// external saver, the ZOL parameters) and an external command: trimmed, cut
// to 30 bytes.
inline constexpr std::size_t SETTING_TEXT_WIDTH = 30;
std::string setting_text(const std::string& typed);
// The environment settings confirm only with a work editor: true when this
// one (trimmed) is empty.
bool work_editor_refused(const std::string& work_editor);
// The other system's extension: upper case, trimmed, cut to 3 bytes; refused
// by extension_refused.
TakenValue other_system_extension(const std::string& startup_extension, const std::string& typed);
// The saver's idle time as the environment settings store it: the typed
// number taken to the nearest whole number within the 16-bit range (0 or
// less: the saver never starts by itself).
inline constexpr int SAVER_MINUTES_LOW = -32768;
inline constexpr int SAVER_MINUTES_HIGH = 32767;
// The selection colour as the screen mode settings store a typed number:
// modulo 16, into 0 to 15. The screen mode is 0 (colour) or 1 (monochrome).
int selection_colour_of(int typed);
// The timed launch: the seven characters the timed-launch settings work on,
// made from the stored value (a shorter value completed from the default
// "00:0011", a longer one cut, a byte that is no printable ASCII character
// taken from the default, ":" as the third character).
std::string timed_launch_working_value(const std::string& stored);
// Null when the value is one the timed-launch settings write as they are:
// seven characters, the time hh:mm and the page and number digits, as the
// digits typed into the dialog's positions make them. Else the reason.
const char* timed_launch_refused(const std::string& value);
// A device's name as the device screen takes it: trimmed, at most 26 bytes.
// A slot stays defined when the screen is left only with a name and its
// definition file.
inline constexpr std::size_t DEVICE_NAME_WIDTH = 26;
std::string device_name(const std::string& typed);
bool device_slot_defined(const std::string& name, bool definition_file_exists);

}  // namespace zolt
