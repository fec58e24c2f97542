// Choices made here:
// - The socket lies in a folder of its own that only this user can enter
//   ($XDG_RUNTIME_DIR, else $TMPDIR, else /tmp; zolt-window.XXXXXX/socket),
//   and a connection from another user is refused as well.
// - Clients stack: the last one connected is the one whose picture and keys
//   the window has (a menu started from the window's own console comes over
//   the one that started it, which waits).
// - Keys go to the menu program only while its picture is shown and it is
//   not away; every other key goes to the console terminal (or nowhere
//   without one). Keys typed ahead on the console that no program read are
//   dropped when the menu comes back.
// - Text from the console while no menu has the window shows the console,
//   once it has stood for CONSOLE_SETTLE_MS (a display's frame and a bit);
//   a program that the menu starts shows it at once. A new run of the menu
//   that connects brings the menu's last picture back at once.
// - The console is cleared when the menu leaves its full screen for an
//   outside program and when it ends, so that the program starts on a clear
//   screen, as in the terminal.
// - Closing the window ends the session as Ctrl+C would: each client is
//   told (the menu saves its data files and ends as by Ctrl+C), a program
//   running on the console gets SIGINT, and the window program ends once the
//   clients have gone (at most CLOSING_MS later) with status 130.
#include "platform/window/window_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"

namespace zolt::window {
namespace {

std::uint64_t now_ms() { return SDL_GetTicks64(); }

void set_nonblocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

std::string runtime_folder() {
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* v = std::getenv(name);
    struct stat st {};
    if (v && *v == '/' && ::stat(v, &st) == 0 && S_ISDIR(st.st_mode) && ::access(v, W_OK | X_OK) == 0) return v;
  }
  return "/tmp";
}

// The frame of the console when it is not in the window: a blank screen
// with the notice on the bottom row.
Frame notice_frame(const std::string& sjis) {
  Frame f;
  f.palette = default_palette();
  int col = 2;
  for (std::size_t i = 0; i < sjis.size() && col <= TEXT_COLS;) {
    const std::size_t n = sjis::char_length(sjis, i);
    if (n == 2 && col < TEXT_COLS) {
      f.cell(TEXT_ROWS, col) = TextCell{static_cast<std::uint8_t>(sjis[i]), 6, CellPart::lead};
      f.cell(TEXT_ROWS, col + 1) = TextCell{static_cast<std::uint8_t>(sjis[i + 1]), 6, CellPart::trail};
      col += 2;
    } else {
      f.cell(TEXT_ROWS, col++) = TextCell{static_cast<std::uint8_t>(sjis[i]), 6, CellPart::single};
    }
    i += n;
  }
  return f;
}

}  // namespace

DescriptorWatcher::DescriptorWatcher() {
  event_type_ = SDL_RegisterEvents(1);
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  thread_ = std::thread([this] { run(); });
}

DescriptorWatcher::~DescriptorWatcher() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  armed_cv_.notify_all();
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  thread_.join();
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

void DescriptorWatcher::arm(const std::vector<int>& fds) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (armed_ && fds == fds_) return;
    fds_ = fds;
    armed_ = true;
  }
  armed_cv_.notify_all();
  // A poll under way starts again with the new set.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
}

void DescriptorWatcher::run() {
  for (;;) {
    std::vector<pollfd> polled;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      armed_cv_.wait(lock, [this] { return armed_ || stop_; });
      if (stop_) return;
      for (int fd : fds_) polled.push_back(pollfd{fd, POLLIN, 0});
    }
    polled.push_back(pollfd{wake_[0], POLLIN, 0});
    const int n = ::poll(polled.data(), polled.size(), -1);
    if (n < 0 && errno != EINTR) return;
    char drain[64];
    while (::read(wake_[0], drain, sizeof drain) > 0) {
    }
    bool ready = false;
    for (std::size_t i = 0; i + 1 < polled.size(); ++i) ready = ready || polled[i].revents != 0;
    if (!ready) continue;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      armed_ = false;
    }
    SDL_Event event{};
    event.type = event_type_;
    SDL_PushEvent(&event);
  }
}

WindowServer::WindowServer(ServerOptions options)
    : options_(std::move(options)), display_(options_.window), owner_gone_(options_.control_fd < 0) {}

WindowServer::~WindowServer() {
  watcher_.reset();
  for (auto& c : clients_) ::close(c->fd);
  if (listen_fd_ >= 0) ::close(listen_fd_);
  if (!ready_.socket_path.empty()) ::unlink(ready_.socket_path.c_str());
  if (!socket_dir_.empty()) ::rmdir(socket_dir_.c_str());
}

bool WindowServer::start(std::string& error, std::vector<std::string>& warnings) {
  if (!display_.start(error, warnings)) return false;
  if (options_.console) {
    console_ = ConsoleTerminal::open(error);
    if (!console_) return false;
    ready_.console_path = console_->path();
    console_->emulator().draw(console_frame_);
  } else {
    console_frame_ = notice_frame("外部プログラムを実行中です（コンソールは起動した端末にあります）");
  }
  std::string dir = runtime_folder() + "/zolt-window.XXXXXX";
  if (!::mkdtemp(dir.data())) {
    error = std::string("no folder for the window's socket (") + std::strerror(errno) + ")";
    return false;
  }
  socket_dir_ = dir;
  const std::string path = dir + "/socket";
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    error = "the window's socket path is too long: " + path;
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listen_fd_ < 0 || ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 8) != 0) {
    error = std::string("the window's socket cannot be made (") + std::strerror(errno) + ")";
    return false;
  }
  ready_.socket_path = path;
  if (options_.control_fd >= 0) set_nonblocking(options_.control_fd);
  watcher_ = std::make_unique<DescriptorWatcher>();
  return true;
}

bool WindowServer::open_window(std::string& error) { return display_.open_window(error); }

void WindowServer::add_client(int fd) {
  set_nonblocking(fd);
  auto c = std::make_unique<Client>();
  c->fd = fd;
  clients_.push_back(std::move(c));
}

int WindowServer::run() {
  while (step(-1)) {
  }
  return closing_ ? 130 : 0;
}

std::vector<int> WindowServer::watched() const {
  std::vector<int> fds;
  if (listen_fd_ >= 0 && !closing_) fds.push_back(listen_fd_);
  if (options_.control_fd >= 0 && !owner_gone_) fds.push_back(options_.control_fd);
  if (console_) fds.push_back(console_->fd());
  for (const auto& c : clients_) fds.push_back(c->fd);
  return fds;
}

bool WindowServer::step(int max_ms) {
  if (done_) return false;
  int timeout = max_ms;
  const auto sooner = [&timeout](int ms) {
    if (ms >= 0 && (timeout < 0 || ms < timeout)) timeout = ms;
  };
  sooner(display_.tick());
  sooner(translator_.ms_until_due(now_ms()));
  if (console_due_ != 0) sooner(static_cast<int>(console_due_ > now_ms() ? console_due_ - now_ms() : 0));
  // Without its window SDL cannot be woken by the watcher: a closing window
  // looks for its clients' end every CLOSING_LOOK_MS.
  if (closing_) sooner(CLOSING_LOOK_MS);
  SDL_Event event;
  if (const int x_fd = display_.x_connection_fd(); x_fd >= 0) {
    // On X11 one poll waits for the X server and for what can be read here,
    // as SDL's own wait waits for the X server alone: no thread and no trip
    // through the X server to wake it.
    SDL_PumpEvents();
    bool any = false;
    while (SDL_PollEvent(&event) == 1) {
      handle(event);
      any = true;
    }
    if (!any) {
      std::vector<pollfd> polled{pollfd{x_fd, POLLIN, 0}};
      for (int fd : watched()) polled.push_back(pollfd{fd, POLLIN, 0});
      ::poll(polled.data(), polled.size(), timeout < 0 ? -1 : std::max(timeout, 0));
      SDL_PumpEvents();
      while (SDL_PollEvent(&event) == 1) handle(event);
    }
  } else {
    // Other video drivers: a thread watches what can be read and wakes SDL's
    // wait (also for what came before the first round).
    if (watcher_) watcher_->arm(watched());
    if (SDL_WaitEventTimeout(&event, timeout < 0 ? 1000 * 60 * 60 : std::max(timeout, 0)) == 1) {
      handle(event);
      while (SDL_PollEvent(&event) == 1) handle(event);
    }
  }
  if (display_.destroyed_from_outside()) window_closed();
  service();
  std::deque<KeyEvent> keys;
  translator_.deliver_due(now_ms(), keys);
  if (Client* c = keys_owner(); c && c == owner_) {
    for (const KeyEvent& k : keys) send_all(c->fd, encode_message(MessageKind::key, encode_key(k)));
  }
  display_.tick();
  if (owner_gone_ && clients_.empty()) done_ = true;
  if (closing_ && (clients_.empty() || now_ms() >= closing_deadline_)) done_ = true;
  return !done_;
}

WindowServer::Client* WindowServer::keys_owner() {
  Client* c = top();
  if (!c || !c->framed || c->away || display_.view() != View::menu || closing_) return nullptr;
  return c;
}

void WindowServer::handle(const SDL_Event& event) {
  if (watcher_ && event.type == watcher_->event_type()) return;   // service() follows
  switch (event.type) {
    case SDL_QUIT: window_closed(); return;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
        window_closed();
      } else {
        display_.handle_window_event(event.window);
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: break;
    default: return;
  }
  if (closing_) return;
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F11) return display_.toggle_full_screen();
  if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_F12) return display_.snapshot_key();
  Client* c = keys_owner();
  if (c != owner_) {
    translator_.reset();
    owner_ = c;
  }
  if (c) {
    std::deque<KeyEvent> keys;
    translator_.feed(event, now_ms(), keys);
    for (const KeyEvent& k : keys) send_all(c->fd, encode_message(MessageKind::key, encode_key(k)));
  } else if (console_) {
    console_->emulator().type(event);
  }
}

void WindowServer::service() {
  if (listen_fd_ >= 0 && !closing_) {
    for (;;) {
      const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd < 0) break;
      ucred peer{};
      socklen_t size = sizeof peer;
      if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != ::getuid()) {
        ::close(fd);
        continue;
      }
      // A new run of the menu after the outside program it handed over to:
      // that program has ended, so the menu's last picture comes back at
      // once (the new run's first frame then changes only what differs,
      // such as the clock). A menu started from the console over one that
      // waits shows its own first frame.
      if (!top() && display_.has_picture(View::menu) && !closing_) {
        console_due_ = 0;
        display_.show_again(View::menu);
      }
      add_client(fd);
      display_.trace("connected");
    }
  }
  if (options_.control_fd >= 0 && !owner_gone_) {
    MessageReader ignored;
    int n = 0;
    while ((n = receive_into(options_.control_fd, ignored)) > 0) {
    }
    if (n < 0) owner_gone_ = true;
  }
  for (std::size_t i = 0; i < clients_.size();) {
    if (serve(*clients_[i])) {
      ++i;
    } else {
      remove_client(i);
    }
  }
  if (console_ && console_->read_output()) {
    if (display_.view() == View::console) {
      show_console();
    } else if (!menu_has_window() && console_due_ == 0) {
      // The menu's last picture gives way to the console once the console
      // has had text for CONSOLE_SETTLE_MS: a launch that ends at once
      // shows no flash of it.
      console_due_ = now_ms() + CONSOLE_SETTLE_MS;
    }
  }
  if (console_due_ != 0 && (menu_has_window() || display_.view() == View::console)) console_due_ = 0;
  if (console_due_ != 0 && now_ms() >= console_due_) {
    console_due_ = 0;
    show_console();
  }
}

bool WindowServer::menu_has_window() const {
  const Client* c = clients_.empty() ? nullptr : clients_.back().get();
  return c && c->framed && !c->away && display_.view() == View::menu;
}

bool WindowServer::serve(Client& c) {
  int n = 0;
  while ((n = receive_into(c.fd, c.reader)) > 0) {
    while (auto m = c.reader.next()) {
      if (!c.hello && m->kind != MessageKind::hello) return false;
      const bool is_top = &c == top();
      switch (m->kind) {
        case MessageKind::hello:
          if (!decode_hello(m->payload)) return false;
          c.hello = true;
          break;
        case MessageKind::frame: {
          display_.trace("frame");
          if (!decode_frame(m->payload, c.frame)) return false;
          const bool first = !c.framed;
          c.framed = true;
          if (is_top && !c.away && !closing_) {
            if (first && console_) console_->drop_typed_ahead();
            display_.show(View::menu, c.frame);
          }
          break;
        }
        case MessageKind::leave:
          c.away = true;
          // An outside program starts on a clear screen (console text
          // comes below what is there).
          if (console_ && c.framed && m->payload == LEAVE_FOR_PROGRAM) console_->emulator().clear();
          if (is_top) show_console();
          break;
        case MessageKind::enter:
          c.away = false;
          if (console_) console_->drop_typed_ahead();
          if (is_top && c.framed && !closing_) display_.show(View::menu, c.frame);
          if (!send_all(c.fd, encode_message(MessageKind::entered))) return false;
          break;
        case MessageKind::sound: {
          if (m->payload.empty()) return false;
          auto tones = decode_tones(m->payload);
          if (!tones) return false;
          display_.play(m->payload[0] == 0 ? SoundKind::key_click : SoundKind::error_beep, *tones);
          break;
        }
        default: return false;
      }
    }
    if (c.reader.broken()) return false;
  }
  return n == 0;
}

void WindowServer::remove_client(std::size_t index) {
  Client* c = clients_[index].get();
  if (owner_ == c) owner_ = nullptr;
  ::close(c->fd);
  const bool was_top = index + 1 == clients_.size();
  // What runs after the menu (the hand-over batch) starts on a clear screen.
  if (was_top && c->framed && console_) console_->emulator().clear();
  clients_.erase(clients_.begin() + static_cast<std::ptrdiff_t>(index));
  // The picture of a menu that ended stays until the console has something
  // to show; one that a menu below is away for shows the console.
  if (was_top && top() && top()->away) show_console();
}

void WindowServer::show_console() {
  if (console_ && console_->emulator().changed()) console_->emulator().draw(console_frame_);
  if (display_.is_open()) display_.show(View::console, console_frame_);
}

void WindowServer::window_closed() {
  if (closing_) return;
  closing_ = true;
  closing_deadline_ = now_ms() + CLOSING_MS;
  display_.close_window();
  const std::string closed = encode_message(MessageKind::closed);
  for (const auto& c : clients_) send_all(c->fd, closed);
  if (options_.control_fd >= 0 && !owner_gone_) send_all(options_.control_fd, closed);
  // A program on the console is interrupted as Ctrl+C would: the menu below
  // it then learns that the window has gone.
  Client* c = top();
  if (console_ && !(c && c->framed && !c->away)) console_->interrupt();
}

}  // namespace zolt::window
