// ZOLT_EXE.EXE: the menu program. The launcher starts it with the hand-over
// drive letter and, optionally, the settings directory.
#include <cstdio>
#include <exception>
#include <string>

#include "menu/core/start_up.h"
#include "platform/host.h"
#include "platform/sjis.h"

// (Standard error through stdio, not <iostream>: the streams' start-up would
// build the C++ locale at every menu start.)
int main(int argc, char** argv) {
  try {
    zolt::HostBundle bundle = zolt::make_host();
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
      if (i > 1) command_line += ' ';
      command_line += zolt::sjis::from_host(argv[i]);
    }
    return zolt::run_menu_program(*bundle.host, command_line);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ZOLT_EXE: %s\n", e.what());
  } catch (...) {
    std::fputs("ZOLT_EXE: unexpected failure\n", stderr);
  }
  return 1;
}
