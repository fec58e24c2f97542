#include "menu/program/menu_program.h"

#include <cstdio>
#include <exception>
#include <string>

#include "menu/program/start_up.h"
#include "platform/host.h"
#include "platform/sjis.h"
#include "platform/window_link/window_session.h"

namespace zolt {

// (Standard error through stdio, not <iostream>: the streams' start-up would
// build the C++ locale at every menu start.)
int menu_program_main(int argc, char** argv, terminal::TerminalImageMaker terminal_image) {
  try {
    // Started alone with ZOLT_DISPLAY=window: the window lives as long as
    // this program.
    const auto session = window::WindowSession::begin();
    HostBundle bundle = make_host(terminal_image);
    std::string command_line;
    for (int i = 1; i < argc; ++i) {
      if (i > 1) command_line += ' ';
      command_line += sjis::from_host(argv[i]);
    }
    return run_menu_program(*bundle.host, command_line);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ZOLT_EXE: %s\n", e.what());
  } catch (...) {
    std::fputs("ZOLT_EXE: unexpected failure\n", stderr);
  }
  return 1;
}

}  // namespace zolt
