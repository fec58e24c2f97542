// The menu program's main: the host is made, the words it was started with
// become its command line, and the menu runs. ZOLT_EXE.EXE and its twin
// that opens the window by loading the module differ only in open_window.
// Both show the picture in a terminal that can show images (terminal_image).
#pragma once

#include "platform/terminal/terminal_image.h"
#include "platform/window_open.h"

namespace zolt {

int menu_program_main(int argc, char** argv, window::WindowOpener open_window,
                      terminal::TerminalImageMaker terminal_image = nullptr);

}  // namespace zolt
