// Outside commands run from the menu's screens.
#include "menu/screens/launch/outside_command.h"

#include <string>

#include "menu/model/menu_state.h"
#include "menu/ui/bottom_message.h"
#include "menu/ui/window.h"
#include "platform/command_words.h"
#include "platform/program_start.h"
#include "platform/sjis.h"

namespace zolt {

namespace {

void rebuild_after_command(MenuState& state, int page, int row) {
  if (state.rebuild_main_screen != nullptr) state.rebuild_main_screen(state, page, row);
}

// The labels of the environment settings that name the tools.
const char* tool_label(ToolSetting tool) {
  switch (tool) {
    case ToolSetting::work_editor: return "作業用ｴﾃﾞｨﾀｰ";
    case ToolSetting::config_editor: return "ｺﾝﾌｨｸﾞｴﾃﾞｨﾀｰ";
    case ToolSetting::filer: return "ファイル操作";
  }
  return "";
}

}  // namespace

void run_command_and_redraw(MenuState& state, const std::string& command, int page, int row) {
  clear_graphic_pages(state);
  state.host.run_command_line(command);
  rebuild_after_command(state, page, row);
}

bool command_program_found(MenuState& state, const std::string& command) {
  const std::string word = program_word(command);
  if (word.empty() || names_interpreter_command(word)) return true;
  return state.host.dos.find_program(word).has_value();
}

const std::string& tool_command(const Settings& settings, ToolSetting tool) {
  switch (tool) {
    case ToolSetting::work_editor: break;
    case ToolSetting::config_editor: return settings.configEditor;
    case ToolSetting::filer: return settings.filer;
  }
  return settings.workEditor;
}

ToolSetting config_file_editor(const Settings& settings) {
  return sjis::trim(settings.configEditor).empty() ? ToolSetting::work_editor : ToolSetting::config_editor;
}

bool tool_missing(MenuState& state, ToolSetting tool) {
  const std::string& command = tool_command(state.settings, tool);
  if (command_program_found(state, command)) return false;
  const std::string head = std::string(tool_label(tool)) + ": ";
  show_bottom_message(state, message_with_path(head, program_word(command) + " が見つかりません(TABで設定)"), true, true);
  return true;
}

void run_zol_and_redraw(MenuState& state, const std::string& command, int page, int row) {
  clear_graphic_pages(state);
  const int status = state.host.run_command_line(command);
  if (status != 0) {
    // ZOL has said why on the console (its error output is not discarded);
    // the menu's full screen would hide that at once.
    state.host.console_write("\r\nＺＯＬは終了コード " + std::to_string(status) + " で戻りました。 Hit Any Key.");
    state.host.front.console_read_key();
    state.host.console_write("\r\n");
  }
  rebuild_after_command(state, page, row);
}

bool run_editor(MenuState& state, const std::string& editor, const std::string& file) {
  clear_graphic_pages(state);
  if (argument_leads_out(state.host.dos, file)) {
    // The interpreter would refuse it too, but its message would be gone
    // with the menu's screen at once.
    show_bottom_message(state, message_with_path("ドライブ外へのリンクは編集できません: ", file), true, true);
    return false;
  }
  state.host.run_command_line(editor + " " + file);
  return true;
}

void run_editor_and_redraw(MenuState& state, const std::string& editor, const std::string& file, int page,
                           int row) {
  run_editor(state, editor, file);
  rebuild_after_command(state, page, row);
}

}  // namespace zolt
