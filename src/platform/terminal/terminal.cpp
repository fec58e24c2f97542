// The terminal front end: the screen model in the alternate screen of the
// terminal the program runs in, keys from the terminal's reports.
//
// Choices made here:
// - The full screen is entered at the first present, not at start, so that
//   console text before it (the launcher's messages, the first-run prompt)
//   stays on the normal screen. console_write and the console reads leave
//   the full screen when it is up; the next present comes back and repaints.
// - enter_full_screen after an outside command comes back only when
//   leave_full_screen had left it: a program that never showed the full
//   screen (the launcher) stays on the normal screen.
// - Raw input keeps the terminal's signal keys (Ctrl+C, Ctrl+Z, Ctrl+\):
//   they end or suspend the program with the terminal restored, also when
//   the terminal reports them as keys (signal_key).
// - While the "too small" notice shows, keys are dropped.
// - In a larger terminal the screen is centred (the extra row or column,
//   when the difference is odd, goes below and to the right).
// - An outside command starts on a cleared main screen.
// - Sounds: one terminal bell per sound (the error beep's two tones ring
//   once); a sound that follows within 150 ms of the last bell rings none.
//   The key click is silent unless ZOLT_CLICK=1. Sounds do not wait.
// - The ESC timeout is ESC_TIMEOUT_MS (40 ms) after the last byte.
// - Input is read only INPUT_LIMIT (4 KB) ahead of the keys taken, and
//   decoded KEY_BATCH (64) keys at a time as they are taken: the rest of a
//   long paste waits in the terminal and the kernel, so it costs no memory
//   here, and the program reads it as fast as it takes the keys.
// - While keys wait to be taken, a changed frame waits too, for at most
//   PRESENT_INTERVAL_MS (40 ms): it is written when they run out, so a paste
//   or typed-ahead keys cost one frame, not one frame per key.
// - The picture (where the terminal shows images, see terminal_image.h):
//   the terminal is asked what it can show once, when the full screen is
//   first entered, before any key is read (terminal_query.h); the cell size
//   again after a resize. The picture's text cursor blinks as the window's
//   does (500 ms), as far as the calls to present allow (each wait is at
//   most 100 ms). It is taken away whenever the full screen is left and
//   drawn whole when it comes back.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/console_io.h"
#include "platform/console_text.h"
#include "platform/pc98_keys.h"
#include "platform/sjis.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_modes.h"
#include "platform/terminal/terminal_front_end.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/write_all.h"

namespace zolt {
namespace {

using steady = std::chrono::steady_clock;

constexpr int BELL_MERGE_MS = 150;
constexpr std::size_t INPUT_LIMIT = 4096;
constexpr std::size_t KEY_BATCH = 64;
constexpr int PRESENT_INTERVAL_MS = 40;
constexpr int BLINK_MS = 500;   // the picture's text cursor, as the window's
// The picture is brought up to date at most this often (25 times a
// second): changes within go out together when the time comes, so that a
// saver drawing every 15 ms costs the terminal and the menu less than half
// (the menu stays within 5 % of a core, the terminal gets a third of the
// images to draw).
constexpr int PICTURE_INTERVAL_MS = 40;

int elapsed_ms(steady::time_point since) {
  return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - since).count());
}

class TerminalFrontEnd final : public FrontEnd {
 public:
  TerminalFrontEnd(Clock& clock, int in_fd, int out_fd, terminal::TerminalOptions options)
      : clock_(clock), in_(in_fd), out_(out_fd), depth_(options.depth), click_(options.click),
        console_sjis_(options.console_sjis), in_tmux_(options.in_tmux), graphics_(options.graphics),
        image_maker_(options.image_maker), key_options_(options.keys), decoder_(options.keys) {
    if (isatty(in_) == 1 && tcgetattr(in_, &cooked_) == 0) {
      raw_ = cooked_;
      // Raw input: no echo, no line editing, bytes as typed (no CR to LF), no
      // flow control; the signal keys stay.
      raw_.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
      raw_.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
      raw_.c_cc[VMIN] = 1;
      raw_.c_cc[VTIME] = 0;
      have_modes_ = true;
    }
  }

  ~TerminalFrontEnd() override { leave(); }

  void present(const Screen& screen) override {
    if (!full_) enter();
    if (terminal::take_repaint_request()) {
      measure();
      if (wants_picture()) {
        ask_terminal(terminal::cell_size_query());   // a new font size comes with a resize
        choose_picture();
      }
      term_.known = false;
      notice_shown_ = false;
    }
    if (cols_ < TEXT_COLS || rows_ < TEXT_ROWS) {
      if (!notice_shown_) {
        if (image_) write_all(out_, image_->clear());
        write_all(out_, terminal::size_notice(cols_, rows_, in_tmux_));
        notice_shown_ = true;
      }
      term_.known = false;
      return;
    }
    if (image_) {
      present_picture(screen);
      return;
    }
    if (term_.known && &screen == last_screen_ && screen.version() == last_version_) return;
    if (term_.known && keys_waiting() && elapsed_ms(last_frame_) < PRESENT_INTERVAL_MS) return;
    // The screen centred in a larger terminal.
    term_.origin_row = terminal::origin_for(rows_, TEXT_ROWS);
    term_.origin_col = terminal::origin_for(cols_, TEXT_COLS);
    const std::string bytes = terminal::render_frame(term_, terminal::capture_frame(screen), depth_);
    write_all(out_, bytes);
    last_screen_ = &screen;
    last_version_ = screen.version();
    last_frame_ = steady::now();
  }

  bool wait_input(int timeout_ms) override {
    take_input();
    if (!keys_.empty()) return true;
    const auto start = steady::now();
    for (;;) {
      int wait = timeout_ms - elapsed_ms(start);
      if (wait < 0) wait = 0;
      if (picture_pending_) {   // a change held back: out when its time comes
        const int due = PICTURE_INTERVAL_MS - elapsed_ms(last_frame_);
        if (due <= 0) {
          present_picture(*last_screen_);
          continue;
        }
        wait = std::min(wait, due);
      }
      // An unfinished report (or string sequence) is settled at the ESC
      // timeout, a paste without its end marker after its pause.
      if (!pending_.empty() || decoder_.in_string())
        wait = std::min(wait, std::max(0, terminal::ESC_TIMEOUT_MS - elapsed_ms(last_input_)));
      if (decoder_.in_paste()) wait = std::min(wait, std::max(0, terminal::PASTE_PAUSE_MS - elapsed_ms(last_input_)));
      pollfd fds[2] = {{input_closed_ ? -1 : in_, POLLIN, 0}, {terminal::signal_wake_fd(), POLLIN, 0}};
      const int n = ::poll(fds, 2, wait);
      if (n < 0 && errno != EINTR) return false;
      if (n > 0 && (fds[1].revents & POLLIN)) {
        // Resized or continued: back to the caller, whose next present
        // repaints (the request stays until then; the pipe is emptied so
        // that waiting again waits).
        terminal::drain_signal_wake();
        return false;
      }
      take_input();
      if (!keys_.empty()) return true;
      if (elapsed_ms(start) >= timeout_ms) return false;
    }
  }

  std::optional<KeyEvent> take_key() override {
    if (keys_.empty()) take_input();
    if (keys_.empty()) return std::nullopt;
    KeyEvent key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  void play(const Sound& sound) override {
    if (sound.kind == SoundKind::key_click && !click_) return;
    if (rang_ && elapsed_ms(last_bell_) < BELL_MERGE_MS) return;
    rang_ = true;
    last_bell_ = steady::now();
    write_all(out_, "\a");
  }

  void leave_full_screen() override {
    // An outside command starts on a cleared screen, as the PC-98's text
    // screen is cleared before it, not below what the shell showed earlier.
    const bool was_full = full_;
    resume_after_command_ = resume_after_command_ || full_;
    leave();
    if (was_full) write_all(out_, "\x1b[H\x1b[2J");
  }

  void enter_full_screen() override {
    if (!resume_after_command_) return;
    resume_after_command_ = false;
    enter();
  }

  void console_write(std::string_view sjis) override {
    if (full_) leave();
    write_all(out_, console_bytes(sjis, ConsoleForm{true, console_sjis_}));
  }

  std::string console_read_line() override {
    if (full_) leave();
    // Cooked mode: the terminal echoes and edits the line.
    std::string line;
    for (;;) {
      char c;
      const ssize_t n = ::read(in_, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || c == '\n') break;
      if (c != '\r') line += c;
    }
    return console_line(line, ConsoleForm{true, console_sjis_});
  }

  KeyEvent console_read_key() override {
    if (full_) leave();
    if (have_modes_) tcsetattr(in_, TCSADRAIN, &raw_);
    std::string bytes;
    KeyEvent key = pc98::byte_key(pc98::control::esc);   // the end of input reads as ESC
    for (;;) {
      pollfd p{in_, POLLIN, 0};
      const int timeout = bytes.empty() ? -1 : terminal::ESC_TIMEOUT_MS;
      const int n = ::poll(&p, 1, timeout);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0) {
        auto decoded = terminal::decode_keys(bytes, true, key_options_);
        if (!decoded.keys.empty()) key = decoded.keys.front();
        if (!decoded.keys.empty() || bytes.empty()) break;
        bytes.clear();
        continue;
      }
      char buffer[64];
      const ssize_t got = n > 0 ? ::read(in_, buffer, sizeof buffer) : -1;
      if (got <= 0) break;
      bytes.append(buffer, static_cast<std::size_t>(got));
      auto decoded = terminal::decode_keys(bytes, false, key_options_);
      std::erase_if(decoded.keys, [this](const KeyEvent& k) { return signal_key(k); });
      if (!decoded.keys.empty()) {
        key = decoded.keys.front();
        break;
      }
      bytes.erase(0, decoded.consumed);
    }
    if (have_modes_) tcsetattr(in_, TCSADRAIN, &cooked_);
    return key;
  }

 private:
  // The picture: only with a maker, unless cells are asked for, and only
  // where a terminal can answer.
  bool wants_picture() const { return image_maker_ && graphics_ != terminal::GraphicsChoice::cells && have_modes_; }

  // Sends a query and reads the terminal's answers until the device
  // attributes come, at most QUERY_TIMEOUT_MS. What else arrives meanwhile
  // (keys typed) goes on to the key decoder as typed.
  void ask_terminal(std::string_view query) {
    report_.complete = false;
    write_all(out_, query);
    const auto start = steady::now();
    std::string input;
    for (;;) {
      const int wait = terminal::QUERY_TIMEOUT_MS - elapsed_ms(start);
      if (report_.complete || wait <= 0) break;
      pollfd p{in_, POLLIN, 0};
      const int n = ::poll(&p, 1, wait);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      char buffer[256];
      const ssize_t got = ::read(in_, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      input.append(buffer, static_cast<std::size_t>(got));
      std::string keys;
      terminal::take_replies(input, report_, keys);
      if (!keys.empty()) {
        pending_ += keys;
        last_input_ = steady::now();
      }
    }
    if (!input.empty()) {   // an unfinished sequence: typed, not an answer
      pending_ += input;
      last_input_ = steady::now();
    }
  }

  // The picture for the terminal as it is now, made again when its place
  // or scale changed; none (cells) when the terminal cannot show it.
  void choose_picture() {
    const terminal::GraphicsPlan plan =
        terminal::plan_graphics(graphics_, report_, cols_, rows_, window_w_, window_h_);
    if (plan.kind == terminal::Graphics::none) {
      drop_picture();
      return;
    }
    const terminal::ImageGeometry g = terminal::image_geometry(plan, cols_, rows_, report_.colour_registers);
    if (image_ && g.kind == geometry_.kind && g.scale == geometry_.scale && g.x == geometry_.x &&
        g.y == geometry_.y && g.cell_w == geometry_.cell_w && g.cell_h == geometry_.cell_h)
      return;
    drop_picture();
    if (picture_failed_) return;
    image_ = image_maker_(g);
    if (!image_) {
      picture_failed_ = true;   // no fonts: cells, without trying again
      return;
    }
    geometry_ = g;
    // Known to the signal handlers before it is set, so that no way out
    // leaves it set.
    terminal::set_picture_modes(terminal::image_mode_on(g.kind), terminal::image_mode_off(g.kind));
    write_all(out_, terminal::image_mode_on(g.kind));
  }

  void drop_picture() {
    picture_pending_ = false;
    if (!image_) return;
    write_all(out_, image_->clear() + "\x1b[0m\x1b[2J" + terminal::image_mode_off(geometry_.kind));
    terminal::set_picture_modes(nullptr, nullptr);
    image_.reset();
  }

  void present_picture(const Screen& screen) {
    const bool cursor_on = !screen.cursor_shown() || (elapsed_ms(epoch_) / BLINK_MS) % 2 == 0;
    if (term_.known && &screen == last_screen_ && screen.version() == last_version_ && cursor_on == last_cursor_on_ &&
        !picture_pending_)
      return;
    // (Also while keys wait to be taken: the change goes out with theirs.)
    if (term_.known && elapsed_ms(last_frame_) < PICTURE_INTERVAL_MS) {
      picture_pending_ = true;
      last_screen_ = &screen;
      return;
    }
    picture_pending_ = false;
    const terminal::Rgb surround = terminal::surround_rgb(screen);
    const bool everything = !term_.known || !(surround == last_surround_);
    std::string out;
    if (everything) out = terminal::erase_in(surround, depth_);
    out += image_->update(screen, cursor_on, everything);
    write_all(out_, out);
    term_.known = true;
    last_screen_ = &screen;
    last_version_ = screen.version();
    last_cursor_on_ = cursor_on;
    last_surround_ = surround;
    last_frame_ = steady::now();
  }

  // Keys (or bytes of them) wait to be taken: a new frame can wait too.
  bool keys_waiting() const { return !keys_.empty() || !pending_.empty(); }

  void enter() {
    if (full_) return;
    if (have_modes_) {
      // The modes as they are now are what the terminal gets back.
      termios now{};
      if (tcgetattr(in_, &now) == 0) {
        cooked_ = now;
        raw_.c_cflag = now.c_cflag;
      }
      tcsetattr(in_, TCSADRAIN, &raw_);
    }
    terminal::install_signal_handlers(in_, out_, have_modes_ ? &cooked_ : nullptr, &raw_);
    write_all(out_, std::string(terminal::enter_full_screen_sequence()) + std::string(terminal::key_modes_on_sequence()));
    terminal::set_full_screen_active(true);
    full_ = true;
    term_.known = false;
    notice_shown_ = false;
    measure();
    if (wants_picture()) {
      if (!queried_) {
        queried_ = true;
        ask_terminal(terminal::terminal_query());
      }
      choose_picture();
    }
  }

  void leave() {
    if (!full_) return;
    drop_picture();   // made again when the full screen comes back
    terminal::set_full_screen_active(false);
    // The modes first: whatever is typed once the main screen shows is read
    // in cooked mode.
    if (have_modes_) tcsetattr(in_, TCSADRAIN, &cooked_);
    write_all(out_, std::string(terminal::key_modes_off_sequence()) + std::string(terminal::leave_full_screen_sequence()));
    full_ = false;
    term_.known = false;
    keys_.clear();
    pending_.clear();
    decoder_ = terminal::KeyDecoder(key_options_);
  }

  void measure() {
    winsize ws{};
    if (ioctl(out_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      cols_ = ws.ws_col;
      rows_ = ws.ws_row;
      window_w_ = ws.ws_xpixel;
      window_h_ = ws.ws_ypixel;
    } else {
      cols_ = TEXT_COLS;   // unknown: assume it fits
      rows_ = TEXT_ROWS;
    }
  }

  // Reads what the terminal has sent, without waiting, while the input
  // waiting here is below INPUT_LIMIT. drained_ tells whether the last look
  // found nothing more. A pause is a time between the last byte and a look
  // that found nothing: only then did nothing come.
  void read_input() {
    if (input_closed_) {
      drained_ = true;
      return;
    }
    while (pending_.size() < INPUT_LIMIT) {
      pollfd p{in_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) {
        drained_ = true;
        last_empty_look_ = steady::now();
        end_paused_paste();
        return;
      }
      char buffer[INPUT_LIMIT];
      const ssize_t n = ::read(in_, buffer, INPUT_LIMIT - pending_.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        input_closed_ = true;   // no more keys will come
        drained_ = true;
        return;
      }
      end_paused_paste();   // what comes after the pause is not part of it
      pending_.append(buffer, static_cast<std::size_t>(n));
      last_input_ = steady::now();
    }
    drained_ = false;
  }

  int paused_ms() const {
    if (!drained_ || last_empty_look_ < last_input_) return 0;
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(last_empty_look_ - last_input_).count());
  }

  // A paste whose end marker did not come is over after its pause.
  void end_paused_paste() {
    if (decoder_.in_paste() && pending_.empty() && paused_ms() >= terminal::PASTE_PAUSE_MS) decoder_.end_paste();
  }

  // Decodes waiting input until a key is there to be taken, or nothing more
  // can be decoded until more bytes come or a timeout passes.
  void take_input() {
    while (keys_.empty()) {
      read_input();
      if (pending_.empty() && !decoder_.in_string()) return;
      const bool pause = paused_ms() >= terminal::ESC_TIMEOUT_MS;
      auto decoded = decoder_.decode(pending_, pause, KEY_BATCH);
      pending_.erase(0, decoded.consumed);
      for (auto& key : decoded.keys) {
        if (!signal_key(key)) keys_.push_back(std::move(key));
      }
      // While the notice hides the menu, keys do nothing: the user cannot
      // see what they would open or launch.
      if (full_ && (cols_ < TEXT_COLS || rows_ < TEXT_ROWS)) keys_.clear();
      if (decoded.consumed == 0) return;
    }
  }

  // Ctrl+C, Ctrl+Z and Ctrl+\ that arrive as key reports (the kitty
  // protocol's CSI 99;5u, modifyOtherKeys) never passed the terminal
  // driver, which sends the signal for the plain bytes. The same signal is
  // sent here, to the whole job as the driver sends it, so the menu ends or
  // is suspended exactly as with the legacy bytes. True when key was one.
  bool signal_key(const KeyEvent& key) const {
    if (!have_modes_ || key.code.size() != 1 || (cooked_.c_lflag & ISIG) == 0) return false;
    const auto c = static_cast<cc_t>(key.code[0]);
    int sig = 0;
    if (c == cooked_.c_cc[VINTR]) {
      sig = SIGINT;
    } else if (c == cooked_.c_cc[VSUSP]) {
      sig = SIGTSTP;
    } else if (c == cooked_.c_cc[VQUIT]) {
      sig = SIGQUIT;
    } else {
      return false;
    }
    ::kill(0, sig);
    return true;
  }

  [[maybe_unused]] Clock& clock_;
  const int in_, out_;
  bool have_modes_ = false;
  termios cooked_{}, raw_{};
  terminal::ColourDepth depth_;
  bool click_ = false;
  bool console_sjis_ = false;
  bool in_tmux_ = false;
  terminal::GraphicsChoice graphics_;
  terminal::TerminalImageMaker image_maker_;

  // The picture, where the terminal shows images.
  bool queried_ = false;
  terminal::TerminalReport report_{};
  std::unique_ptr<terminal::TerminalImage> image_;
  terminal::ImageGeometry geometry_{};
  bool picture_failed_ = false;
  bool last_cursor_on_ = true;
  terminal::Rgb last_surround_{};
  const steady::time_point epoch_ = steady::now();
  bool picture_pending_ = false;   // a change held back since the last frame (see PICTURE_INTERVAL_MS)
  int window_w_ = 0, window_h_ = 0;

  bool full_ = false;
  bool resume_after_command_ = false;
  terminal::TerminalState term_;
  const Screen* last_screen_ = nullptr;
  std::uint64_t last_version_ = 0;
  int cols_ = TEXT_COLS, rows_ = TEXT_ROWS;
  bool notice_shown_ = false;

  const terminal::DecoderOptions key_options_;
  terminal::KeyDecoder decoder_;
  std::string pending_;              // read, not yet decoded (at most INPUT_LIMIT bytes)
  steady::time_point last_input_{};  // when the last byte came
  steady::time_point last_empty_look_{};   // when a look last found nothing waiting
  bool drained_ = true;              // the last look found nothing more waiting
  std::deque<KeyEvent> keys_;        // decoded, not yet taken (at most KEY_BATCH and a few)
  bool input_closed_ = false;
  steady::time_point last_frame_{};

  bool rang_ = false;
  steady::time_point last_bell_{};
};

}  // namespace

namespace terminal {

TerminalOptions options_from_environment() {
  TerminalOptions options;
  options.depth = colour_depth_from(std::getenv("COLORTERM"));
  const char* click = std::getenv("ZOLT_CLICK");
  options.click = click && std::strcmp(click, "1") == 0;
  options.console_sjis = console_wants_sjis();
  options.keys = decoder_options_for_term(std::getenv("TERM"));
  const char* tmux = std::getenv("TMUX");
  options.in_tmux = tmux && *tmux;
  const char* graphics = std::getenv("ZOLT_TERMINAL_GRAPHICS");
  bool known = true;
  options.graphics = graphics_choice_from(graphics, known);
  if (!known)
    std::fprintf(stderr, "ZOLT_TERMINAL_GRAPHICS=%s is not known (auto, sixel, kitty, cells); using auto\n", graphics);
  return options;
}

std::unique_ptr<FrontEnd> make_terminal_front_end_on(Clock& clock, int in_fd, int out_fd, TerminalOptions options) {
  return std::make_unique<TerminalFrontEnd>(clock, in_fd, out_fd, options);
}

}  // namespace terminal

std::unique_ptr<FrontEnd> make_terminal_front_end(Clock& clock, terminal::TerminalImageMaker terminal_image) {
  terminal::TerminalOptions options = terminal::options_from_environment();
  options.image_maker = terminal_image;
  return terminal::make_terminal_front_end_on(clock, STDIN_FILENO, STDOUT_FILENO, options);
}

}  // namespace zolt
