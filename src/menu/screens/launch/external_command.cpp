// External commands (SHIFT+f.1 to f.10): macro expansion and the hand-over
// batch that carries the expanded command to the launcher.
#include <string>
#include <vector>

#include "menu/model/data_files.h"
#include "menu/model/menu_state.h"
#include "menu/model/probing.h"
#include "menu/model/startup_files.h"
#include "menu/screens/launch/launch.h"
#include "menu/screens/launch/outside_command.h"
#include "platform/command_words.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

const AppRecord& record_of(const MenuState& state, int n) {
  if (n < 1 || n > APP_COUNT) return state.table[0];
  return state.table[n];
}

// The macro tokens in the order in which they are looked for.
enum class Token { directory, work_editor, config_editor, editor_any, filer, autoexec, config };
struct TokenSpec {
  Token token;
  const char* text;
};
constexpr TokenSpec TOKENS[] = {
    {Token::directory, "$$D"},  {Token::work_editor, "$$E1"}, {Token::config_editor, "$$E2"},
    {Token::editor_any, "$$E"}, {Token::filer, "$$F"},        {Token::autoexec, "$$A"},
    {Token::config, "$$C"},
};

// Longest part of the command that follows a replaced token.
constexpr std::size_t TAIL_MAX = 256;

std::string replacement_of(MenuState& state, Token token, const AppRecord& record) {
  const Settings& s = state.settings;
  switch (token) {
    case Token::directory:
      return trim(field_text(record.directory, sizeof record.directory));
    case Token::work_editor:
    case Token::editor_any:
      return s.workEditor;
    case Token::config_editor:
      return tool_command(s, config_file_editor(s));
    case Token::filer:
      return s.filer;
    case Token::autoexec:
      return startup_file_path(state, record, STARTUP_AUTOEXEC);
    case Token::config:
      return startup_file_path(state, record, STARTUP_CONFIG);
  }
  return {};
}

// The command being expanded. Every byte knows whether it was inserted as a
// replacement: inserted text is never searched again, so a setting that
// holds a token (its own or another's) is taken literally. Each replacement
// removes at least three bytes of searchable text and adds none, so the
// expansion ends for every input.
struct Expansion {
  std::string bytes;
  std::vector<bool> inserted;

  // Leftmost position of token (compared in upper case) that starts on a
  // character and lies wholly in searchable text; npos when there is none.
  std::size_t find(const std::string& token) const {
    const std::string upper = sjis::upper_ascii(bytes);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
      if (pos + token.size() <= bytes.size() && upper.compare(pos, token.size(), token) == 0) {
        bool searchable = true;
        for (std::size_t i = pos; i < pos + token.size(); ++i) searchable = searchable && !inserted[i];
        if (searchable) return pos;
      }
      pos += sjis::char_length(bytes, pos);
    }
    return std::string::npos;
  }

  void replace(std::size_t pos, std::size_t count, const std::string& text) {
    std::string tail = sjis::cut(std::string_view(bytes).substr(pos + count), TAIL_MAX);
    std::vector<bool> tail_inserted(inserted.begin() + static_cast<std::ptrdiff_t>(pos + count),
                                    inserted.begin() + static_cast<std::ptrdiff_t>(pos + count + tail.size()));
    bytes = bytes.substr(0, pos) + text + tail;
    inserted.resize(pos);
    inserted.insert(inserted.end(), text.size(), true);
    inserted.insert(inserted.end(), tail_inserted.begin(), tail_inserted.end());
  }
};

// A command that begins with the macro of a tool ($$E1 $$A, the fresh
// set-up's SHIFT+f.1): that tool's program must be found, or the launcher
// would only flash "Bad command or file name".
bool leading_tool_missing(MenuState& state, const std::string& command) {
  const std::string head = sjis::upper_ascii(program_word(command));
  if (head == "$$E1" || head == "$$E") return tool_missing(state, ToolSetting::work_editor);
  if (head == "$$E2") return tool_missing(state, config_file_editor(state.settings));
  if (head == "$$F") return tool_missing(state, ToolSetting::filer);
  return false;
}

}  // namespace

std::string expand_command_macros(MenuState& state, const std::string& command, int n) {
  const AppRecord& record = record_of(state, n);
  Expansion t{command, std::vector<bool>(command.size(), false)};
  for (;;) {
    bool replaced = false;
    for (const TokenSpec& spec : TOKENS) {
      const std::string token = spec.text;
      const std::size_t pos = t.find(token);
      if (pos == std::string::npos) continue;
      std::size_t count = token.size();
      // "$$E" takes the one character after it as well (a double-byte
      // character whole).
      if (spec.token == Token::editor_any && pos + count < t.bytes.size()) {
        count += sjis::char_length(t.bytes, pos + count);
      }
      t.replace(pos, count, replacement_of(state, spec.token, record));
      replaced = true;
      break;
    }
    if (!replaced) break;
  }
  return trim(t.bytes);
}

int write_command_batch(MenuState& state, int command_number, int n) {
  if (command_number < 1 || command_number > 10) return COMMAND_NOT_SET;
  const std::string& command = state.settings.externalCommands[command_number - 1];
  if (trim(command).empty()) return COMMAND_NOT_SET;   // nothing to hand over; nothing written
  if (leading_tool_missing(state, command)) return COMMAND_TOOL_MISSING;

  Dos& dos = state.host.dos;
  const std::string batch = build_path(state, FILE_HANDOVER_BATCH);
  const std::string device_list = build_path(state, FILE_DEVICE_LIST);
  const std::vector<std::string> lines{state.dosMajorVersion == 3 ? "ECHO OFF" : "@ECHO OFF",
                                       expand_command_macros(state, command, n)};
  // An external command loads no driver: a device list left from elsewhere
  // would make the launcher run DELDRV for nothing.
  if (file_exists(dos, device_list, EXISTS_ANY)) dos.delete_file(device_list);
  if (const int error = dos.write_lines(batch, lines); error != dos_error::none) {
    if (file_exists(dos, batch, EXISTS_ANY)) dos.delete_file(batch);
    show_handover_write_error(state, batch, true, error);
    return LAUNCH_WRITE_FAILED;
  }
  return COMMAND_BATCH_WRITTEN;
}

}  // namespace zolt
