// The window program's work in a thread of the test, under SDL's offscreen
// video driver and dummy audio, so no display is needed: its clients are the
// test's own front ends over socket pairs, and events are pushed into SDL's
// queue.
#pragma once

#include <SDL.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/window/window_server.h"
#include "platform/window_link/window_client.h"

namespace zolt::window::test {

class ServerHarness {
 public:
  explicit ServerHarness(ServerOptions options = {}) {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (!std::getenv("SDL_AUDIODRIVER")) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    int control[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) == 0) {
      control_ = control[1];
      options.control_fd = control[0];
    }
    thread_ = std::thread([this, options] { run(options); });
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return started_; });
  }
  ~ServerHarness() {
    stop_ = true;
    thread_.join();
    if (control_ >= 0) ::close(control_);
  }
  ServerHarness(const ServerHarness&) = delete;
  ServerHarness& operator=(const ServerHarness&) = delete;

  bool ok() const { return ok_; }
  const std::string& error() const { return error_; }
  bool ended() const { return ended_; }

  // A front end of the menu's kind connected to the window; console serves
  // its console text and reads.
  std::unique_ptr<FrontEnd> client(std::unique_ptr<FrontEnd> console) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
    on_server([fd = fds[0]](WindowServer& s) { s.add_client(fd); });
    return window_client_on(fds[1], std::move(console));
  }

  // Runs fn on the window's thread between two of its rounds, and waits.
  void on_server(const std::function<void(WindowServer&)>& fn) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!ok_ || ended_) return;
    bool done = false;
    tasks_.push_back([&](WindowServer& s) {
      fn(s);
      done = true;
    });
    cv_.wait(lock, [&] { return done || ended_; });
  }

  // Waits until what the window got so far has been handled.
  void settle() {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    on_server([](WindowServer&) {});
  }

 private:
  void run(const ServerOptions& options) {
    auto server = std::make_unique<WindowServer>(options);
    std::string error;
    std::vector<std::string> warnings;
    const bool ok = server->start(error, warnings) && server->open_window(error);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ok_ = ok;
      error_ = error;
      started_ = true;
    }
    cv_.notify_all();
    while (ok && !stop_) {
      {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!tasks_.empty()) {
          auto task = std::move(tasks_.front());
          tasks_.pop_front();
          task(*server);
        }
      }
      cv_.notify_all();
      if (!server->step(10)) break;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      ended_ = true;
    }
    cv_.notify_all();
  }

  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void(WindowServer&)>> tasks_;
  bool started_ = false, ok_ = false;
  std::atomic<bool> stop_{false}, ended_{false};
  std::string error_;
  int control_ = -1;
};

inline SDL_Event key_down(SDL_Keycode sym, std::uint16_t mod = KMOD_NONE) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  e.key.keysym.mod = mod;
  return e;
}

inline SDL_Event text_input(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  e.text.type = SDL_TEXTINPUT;
  std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
  return e;
}

// Text as an input method sends it: UTF-8 (a u8"" literal).
inline SDL_Event text_input(const char8_t* utf8) { return text_input(reinterpret_cast<const char*>(utf8)); }

inline void push(SDL_Event e) { SDL_PushEvent(&e); }

}  // namespace zolt::window::test
