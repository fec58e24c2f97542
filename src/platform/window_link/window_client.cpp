// Choices made here:
// - A frame goes to the window only when the screen changed (its version),
//   and its graphic page only when the page's dots changed: the clock's
//   tick sends the text plane alone.
// - Keys that the window sent before the menu left its full screen and had
//   not been taken are dropped when it comes back (the window answers
//   "entered" after the last of them), as a terminal's typed-ahead keys are.
// - The window closed by its user, or gone: the close action runs (the menu
//   saves its data files as on ESC RETURN), then the program ends as by
//   Ctrl+C, by SIGINT.
#include "platform/window_link/window_client.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <deque>

#include "platform/window_link/protocol.h"

namespace zolt::window {
namespace {

class WindowClient final : public FrontEnd {
 public:
  WindowClient(int fd, std::unique_ptr<FrontEnd> console) : fd_(fd), console_(std::move(console)) {
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    send(encode_message(MessageKind::hello, encode_hello()));
  }
  ~WindowClient() override { ::close(fd_); }

  void present(const Screen& screen) override {
    if (away_) come_back();
    if (!force_ && &screen == sent_screen_ && screen.version() == sent_version_) return;
    copy_frame(screen, frame_);
    const bool page_changed = force_page_ || std::memcmp(frame_.page.data(), sent_page_.data(), PACKED_PAGE) != 0;
    send(encode_message(MessageKind::frame, encode_frame(frame_, page_changed)));
    if (page_changed) sent_page_ = frame_.page;
    force_ = force_page_ = false;
    sent_screen_ = &screen;
    sent_version_ = screen.version();
  }

  bool wait_input(int timeout_ms) override {
    receive(0);
    if (!keys_.empty()) return true;
    receive(timeout_ms);
    return !keys_.empty();
  }

  std::optional<KeyEvent> take_key() override {
    receive(0);
    if (keys_.empty()) return std::nullopt;
    KeyEvent k = std::move(keys_.front());
    keys_.pop_front();
    return k;
  }

  void play(const Sound& sound) override { send(encode_message(MessageKind::sound, encode_tones(sound))); }

  void leave_full_screen() override { go_away(LEAVE_FOR_PROGRAM); }
  void enter_full_screen() override {
    if (away_) come_back();
  }

  void console_write(std::string_view sjis) override {
    go_away();
    console_->console_write(sjis);
  }
  // A console read that the window's end cut short (its terminal hung up)
  // is not taken as an answer: the program ends as the closed window asks.
  std::string console_read_line() override {
    go_away();
    std::string line = console_->console_read_line();
    receive(0);
    return line;
  }
  KeyEvent console_read_key() override {
    go_away();
    KeyEvent key = console_->console_read_key();
    receive(0);
    return key;
  }

  void set_close_action(std::function<void()> action) override { close_action_ = std::move(action); }

 private:
  void send(const std::string& message) {
    if (!send_all(fd_, message)) window_closed();
  }

  void go_away(std::string_view why = {}) {
    if (away_) return;
    send(encode_message(MessageKind::leave, why));
    away_ = true;
  }

  // Back in the full screen: what the window sent before it knew is
  // dropped, and the next present sends the whole picture.
  void come_back() {
    send(encode_message(MessageKind::enter));
    away_ = false;
    bool entered = false;
    while (!entered) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, -1) < 0 && errno != EINTR) window_closed();
      if (receive_into(fd_, reader_) < 0) window_closed();
      while (auto m = reader_.next()) {
        if (m->kind == MessageKind::closed) window_closed();
        if (m->kind == MessageKind::entered) entered = true;
      }
      if (reader_.broken()) window_closed();
    }
    keys_.clear();
    force_ = true;
  }

  // Takes what the window sent, waiting up to timeout_ms for the first of it.
  void receive(int timeout_ms) {
    if (timeout_ms > 0) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0) return;
    }
    int n = 0;
    while ((n = receive_into(fd_, reader_)) > 0) {
    }
    while (auto m = reader_.next()) {
      if (m->kind == MessageKind::closed) window_closed();
      if (m->kind != MessageKind::key) continue;
      if (auto key = decode_key(m->payload)) keys_.push_back(std::move(*key));
    }
    if (n < 0 || reader_.broken()) window_closed();
  }

  [[noreturn]] void window_closed() {
    if (auto action = std::move(close_action_)) action();
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    std::_Exit(128 + SIGINT);
  }

  int fd_;
  std::unique_ptr<FrontEnd> console_;
  MessageReader reader_;
  std::deque<KeyEvent> keys_;
  Frame frame_;
  std::vector<std::uint8_t> sent_page_ = std::vector<std::uint8_t>(PACKED_PAGE, 0);
  const Screen* sent_screen_ = nullptr;
  std::uint64_t sent_version_ = 0;
  bool force_ = true, force_page_ = true;
  bool away_ = false;
  std::function<void()> close_action_;
};

}  // namespace

std::unique_ptr<FrontEnd> window_client_on(int fd, std::unique_ptr<FrontEnd> console) {
  return std::make_unique<WindowClient>(fd, std::move(console));
}

std::unique_ptr<FrontEnd> connect_window(const std::string& socket_path, std::unique_ptr<FrontEnd> console,
                                         std::string& error) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof address.sun_path) {
    error = "the socket path is too long";
    return nullptr;
  }
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    error = std::string("the window at ") + socket_path + " cannot be reached (" + std::strerror(errno) + ")";
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  return window_client_on(fd, std::move(console));
}

}  // namespace zolt::window
