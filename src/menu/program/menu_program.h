// The menu program's main: the session's window is begun when it is asked
// for and there is none yet, the host is made, the words it was started
// with become its command line, and the menu runs. It shows the picture in a
// terminal that can show images (terminal_image).
#pragma once

#include "platform/terminal/terminal_image.h"

namespace zolt {

int menu_program_main(int argc, char** argv, terminal::TerminalImageMaker terminal_image = nullptr);

}  // namespace zolt
