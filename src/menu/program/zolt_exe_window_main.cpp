// ZOLT_EXE.EXE-window: the menu program linked dynamically, so that it can
// load the window module; ZOLT_EXE.EXE becomes this program when
// ZOLT_DISPLAY=window asks for the window. Where the window cannot be had
// its terminal shows cells: the twin links the picture's libraries only
// through the window module.
#include "menu/program/menu_program.h"

int main(int argc, char** argv) { return zolt::menu_program_main(argc, argv, zolt::window::load_window_module); }
