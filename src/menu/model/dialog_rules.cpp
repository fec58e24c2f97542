// The rules by which the dialogs take typed values (see dialog_rules.h).
//
// The directory and the extension must also be names that DOS accepts: a
// value holding a blank, a control character or one of " * + , ; < = > ? [ ]
// | / (and ":" anywhere but after the drive letter) is refused like any other
// refused value. Such a name would split the ZOL command line and the editor
// command, or name a file DOS cannot open.
#include "menu/model/dialog_rules.h"

#include <string_view>

#include "menu/model/app_data.h"
#include "menu/model/extension_refused.h"
#include "platform/dos_text.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

constexpr std::string_view NOT_IN_DOS_NAMES = "\"*+,;<=>?[]|/:";
const std::string DEFAULT_TIMED_LAUNCH = "00:0011";

// The reasons of two refusals that more than one value has.
constexpr const char* EXTENSION_REFUSED =
    "the extensions SYS, BAT, EXE, COM, that of the temporary start-up files and any holding one of "
    "* ? \\ / . , : + = > < are refused";
constexpr const char* NOT_A_DOS_NAME =
    "it holds a blank, a control character or one of \" * + , ; < = > ? [ ] | / :, which DOS names cannot hold";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether text holds a character that no DOS file or folder name holds: a
// blank, a control character or one of NOT_IN_DOS_NAMES, and "\" unless
// separators are allowed. Looked for character by character, so the second
// byte of a double-byte character never counts.
bool invalid_on_dos(const std::string& text, bool separators_allowed) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = sjis::char_length(text, i);
    if (length == 1) {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c < 0x21 || c == 0x7F) return true;
      if (NOT_IN_DOS_NAMES.find(static_cast<char>(c)) != std::string_view::npos) return true;
      if (c == '\\' && !separators_allowed) return true;
    }
    i += length;
  }
  return false;
}

}  // namespace

std::string registered_name(const std::string& typed) {
  return sjis::cut(sjis::trim(typed), sizeof AppRecord::name);
}

std::string registered_category(const std::string& typed) {
  return sjis::cut(sjis::trim(typed), sizeof AppRecord::category);
}

TakenValue registered_directory(const std::string& typed) {
  const std::string v =
      without_trailing_separator(sjis::cut(sjis::trim(sjis::upper_ascii(typed)), sizeof AppRecord::directory));
  if (v.size() < 2 || v[0] < 'A' || v[0] > 'Z' || v[1] != ':') {
    return {{}, "a directory begins with a drive letter and a colon, such as C:\\GAMES"};
  }
  if (invalid_on_dos(v.substr(2), true)) return {{}, NOT_A_DOS_NAME};
  return {v, nullptr};
}

TakenValue registered_extension(const std::string& startup_extension, const std::string& typed) {
  const std::string v = sjis::cut(sjis::trim(sjis::upper_ascii(typed)), sizeof AppRecord::extension);
  if (extension_refused(startup_extension, v) != 0) return {{}, EXTENSION_REFUSED};
  if (invalid_on_dos(v, false)) return {{}, NOT_A_DOS_NAME};
  return {v, nullptr};
}

TakenValue registered_shortcut(const std::string& typed, const std::string& shortcuts) {
  const std::string v = sjis::cut(sjis::trim(sjis::upper_ascii(typed)), 1);
  if (v.empty()) return {{}, nullptr};
  if (v.size() != 1 || v[0] < 'A' || v[0] > 'Z') return {{}, "a shortcut letter is one letter A to Z"};
  const std::size_t at = static_cast<std::size_t>(v[0] - 'A');
  if (at < shortcuts.size() && shortcuts[at] != '0') return {{}, "another entry has this letter"};
  return {v, nullptr};
}

int registration_refused(int launch_kind, const std::string& name, const std::string& directory,
                         const std::string& extension) {
  int lacks = 0;
  if (sjis::trim(name).empty()) lacks |= REGISTRATION_NO_NAME;
  if (launch_kind != 3 && sjis::trim(directory).empty()) lacks |= REGISTRATION_NO_DIRECTORY;
  if (launch_kind != 3 && sjis::trim(extension).empty()) lacks |= REGISTRATION_NO_EXTENSION;
  return lacks;
}

std::string setting_text(const std::string& typed) {
  return sjis::cut(sjis::trim(typed), SETTING_TEXT_WIDTH);
}

bool work_editor_refused(const std::string& work_editor) {
  return sjis::trim(work_editor).empty();
}

TakenValue other_system_extension(const std::string& startup_extension, const std::string& typed) {
  if (extension_refused(startup_extension, typed) != 0) return {{}, EXTENSION_REFUSED};
  return {sjis::upper_ascii(sjis::cut(sjis::trim(typed), 3)), nullptr};
}

int selection_colour_of(int typed) {
  return ((typed % 16) + 16) % 16;
}

std::string timed_launch_working_value(const std::string& stored) {
  std::string work = stored.substr(0, DEFAULT_TIMED_LAUNCH.size());
  if (work.size() < DEFAULT_TIMED_LAUNCH.size()) work += DEFAULT_TIMED_LAUNCH.substr(work.size());
  for (std::size_t i = 0; i < work.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(work[i]);
    if (c < 0x20 || c > 0x7E) work[i] = DEFAULT_TIMED_LAUNCH[i];
  }
  work[2] = ':';
  return work;
}

const char* timed_launch_refused(const std::string& value) {
  const bool form = value.size() == DEFAULT_TIMED_LAUNCH.size() && value[2] == ':' && is_digit(value[0]) &&
                    is_digit(value[1]) && is_digit(value[3]) && is_digit(value[4]) && is_digit(value[5]) &&
                    is_digit(value[6]);
  return form ? nullptr
              : "the timed launch is the time hh:mm followed by the page digit and the number digit "
                "(1 to 9, 0 for 10), such as '00:0011'";
}

std::string device_name(const std::string& typed) {
  return sjis::cut(sjis::trim(typed), DEVICE_NAME_WIDTH);
}

bool device_slot_defined(const std::string& name, bool definition_file_exists) {
  return !sjis::trim(name).empty() && definition_file_exists;
}

}  // namespace zolt
