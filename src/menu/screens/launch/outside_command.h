// Running an outside command from a screen (the command interpreter, an
// editor, ZOL) on the cleared screen, and giving the menu back afterwards.
#pragma once

#include <string>

namespace zolt {

struct MenuState;
struct Settings;

// Runs a command line through the command interpreter ("" = the interpreter
// itself), then rebuilds the whole screen (MenuState::rebuild_main_screen).
void run_command_and_redraw(MenuState& state, const std::string& command, int page, int row);
// The same for a ZOL command line: when ZOL returns with a failure status,
// its message stays on the console until a key is pressed, and only then is
// the menu drawn again.
void run_zol_and_redraw(MenuState& state, const std::string& command, int page, int row);

// The settings whose programs the menu starts: the work editor, the config
// editor and the file manager of the environment settings.
enum class ToolSetting { work_editor, config_editor, filer };

// The command line that a tool setting holds.
const std::string& tool_command(const Settings& settings, ToolSetting tool);
// The setting whose editor the CONFIG files get: the config editor, or the
// work editor while the config editor is empty.
ToolSetting config_file_editor(const Settings& settings);

// Whether the program that a command line names can be run: one of the
// interpreter's own commands, or a program that the interpreter would find
// (Dos::find_program: the drives along the DOS PATH, beside these programs,
// the host's PATH). An empty command line names none and counts as found.
bool command_program_found(MenuState& state, const std::string& command);

// Before a tool setting's command line runs: when its program cannot be
// found (a fresh set-up's work editor is VZ, the PC-98 editor, which a host
// seldom has), row 25 names the setting and the program and says that TAB
// (the environment settings) sets another, until a key; true then, and the
// caller runs nothing. Otherwise false.
bool tool_missing(MenuState& state, ToolSetting tool);

// An editor on one file: editor, a blank and the file through the command
// interpreter, on the cleared screen. A file that the interpreter would
// refuse to hand to a host program (reached through a symbolic link that
// leads out of its drive, or nowhere) is named on row 25 until a key is
// pressed instead, and no editor starts. True when the editor was run.
bool run_editor(MenuState& state, const std::string& editor, const std::string& file);
// run_editor, then the whole screen rebuilt as run_command_and_redraw does.
void run_editor_and_redraw(MenuState& state, const std::string& editor, const std::string& file, int page,
                           int row);

}  // namespace zolt
