// The menu program's main: the session's window is begun when it is asked
// for and there is none yet, the host is made, the words it was started
// with become its command line, and the menu runs.
#pragma once

namespace zolt {

int menu_program_main(int argc, char** argv);

}  // namespace zolt
