// The window program's work (zolt-window, see window_main.cpp): one window
// for a whole session, which the programs of the session use over a local
// socket (window_link/protocol.h). The menu program sends its frames and
// gets the keys typed while its picture is shown; while it is away (an
// outside program runs, or it writes console text) and between two runs of
// it, the window shows the console terminal of the session and keys go
// there. The session ends when the program that started the window has
// gone (its control connection closed) and no client is left.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/console_terminal.h"
#include "platform/window/window_display.h"
#include "platform/window/window_keys.h"
#include "platform/window_link/protocol.h"

namespace zolt::window {

struct ServerOptions {
  WindowOptions window;
  bool console = false;   // the session's programs run on the window's console terminal
  int control_fd = -1;    // the starter's connection (-1: none, the session ends with the last client)
};

// Wakes SDL's event wait when one of a set of descriptors can be read: a
// thread polls them and pushes an event, then waits until it is armed again.
class DescriptorWatcher {
 public:
  DescriptorWatcher();
  ~DescriptorWatcher();
  DescriptorWatcher(const DescriptorWatcher&) = delete;
  DescriptorWatcher& operator=(const DescriptorWatcher&) = delete;
  // Watches fds from now on (after the last wake-up was handled).
  void arm(const std::vector<int>& fds);
  Uint32 event_type() const { return event_type_; }

 private:
  void run();
  Uint32 event_type_ = 0;
  int wake_[2] = {-1, -1};
  std::mutex mutex_;
  std::condition_variable armed_cv_;
  std::vector<int> fds_;
  bool armed_ = false, stop_ = false;
  std::thread thread_;
};

class WindowServer {
 public:
  explicit WindowServer(ServerOptions options);
  ~WindowServer();
  WindowServer(const WindowServer&) = delete;
  WindowServer& operator=(const WindowServer&) = delete;

  // Fonts, video, the console terminal and the socket; false and why when
  // the window cannot be had. warnings: what does not stop it.
  bool start(std::string& error, std::vector<std::string>& warnings);
  const Ready& ready() const { return ready_; }
  bool open_window(std::string& error);
  // Until the session ends: 0, or 130 when the user closed the window.
  int run();
  // One round of waiting (at most max_ms) and handling; false once the
  // session has ended.
  bool step(int max_ms);
  // A client connected some other way (tests: one end of a socket pair).
  void add_client(int fd);

  WindowDisplay& display() { return display_; }
  ConsoleTerminal* console() { return console_.get(); }

 private:
  struct Client {
    int fd = -1;
    MessageReader reader;
    bool hello = false, framed = false, away = false;
    Frame frame;
  };

  void handle(const SDL_Event& event);
  void service();
  bool serve(Client& client);   // false: the client goes
  void remove_client(std::size_t index);
  Client* top() { return clients_.empty() ? nullptr : clients_.back().get(); }
  Client* keys_owner();
  void show_console();
  bool menu_has_window() const;
  void window_closed();
  std::vector<int> watched() const;

  ServerOptions options_;
  WindowDisplay display_;
  std::unique_ptr<ConsoleTerminal> console_;
  Frame console_frame_;
  std::unique_ptr<DescriptorWatcher> watcher_;
  int listen_fd_ = -1;
  std::string socket_dir_;
  Ready ready_;
  std::vector<std::unique_ptr<Client>> clients_;
  Client* owner_ = nullptr;   // who the keys went to last
  KeyTranslator translator_;
  bool owner_gone_ = false;
  bool closing_ = false;
  std::uint64_t closing_deadline_ = 0;
  bool done_ = false;
  std::uint64_t console_due_ = 0;   // when the console's text is to be shown (0: nothing waits)
};

// How long a closed window waits for its clients to save and end.
inline constexpr int CLOSING_MS = 10000;
inline constexpr int CLOSING_LOOK_MS = 20;
inline constexpr int CONSOLE_SETTLE_MS = 20;

}  // namespace zolt::window
