// ZOLT_EXE.EXE: the menu program. The launcher starts it with the hand-over
// drive letter and, optionally, the settings directory. It is linked
// statically (the launcher starts it at every cycle); the window, when asked
// for, is the session's window program, which it talks to over a socket.
#include "menu/program/menu_program.h"
#include "platform/terminal_image/terminal_picture.h"

int main(int argc, char** argv) { return zolt::menu_program_main(argc, argv, zolt::terminal::make_terminal_picture); }
