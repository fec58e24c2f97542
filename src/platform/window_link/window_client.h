// The front end of the menu program when ZOLT_DISPLAY=window: the session's
// window shows its screen and sends its keys (window_server.h, over the
// socket that ZOLT_WINDOW names); sounds go there too. Console text and
// console reads go to the terminal the session runs on (the window's own
// console terminal, or the terminal the session was started from), and the
// window shows that console meanwhile. The program stays statically linked:
// nothing of SDL is loaded here.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/frontend.h"

namespace zolt::window {

// Connects to the window at socket_path; console serves console text and
// reads. nullptr, and error set, when the window cannot be reached.
std::unique_ptr<FrontEnd> connect_window(const std::string& socket_path, std::unique_ptr<FrontEnd> console,
                                         std::string& error);
// The same over a connection that is already there (tests).
std::unique_ptr<FrontEnd> window_client_on(int fd, std::unique_ptr<FrontEnd> console);

}  // namespace zolt::window
