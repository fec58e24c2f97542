// Choices made here:
// - The window opens at the first present; the picture is shown in whole
//   multiples of its size (the largest that fits the window), nearest
//   neighbour only, centred on black. It is drawn into the window's own
//   surface, and only the areas that changed are sent to the display. With ZOLT_ASPECT=4:3 the 400 lines are
//   shown as 480 (each multiple of 640 x 480). F11 toggles full screen, F12
//   writes a snapshot (to ZOLT_SNAPSHOT when set, else zolt-snapshot.png in
//   the home folder).
// - ZOLT_SNAPSHOT: every picture that the program waits for a key on is
//   written there, so the file holds what the window shows.
// - Closing the window is Ctrl+C: the window is closed and the program ends
//   by SIGINT, as it does when Ctrl+C is typed in the terminal (SDL's own
//   signal handlers are switched off, so Ctrl+C there ends it too). The
//   terminal's modes are never changed, so it is as it was.
// - A text cursor blinks: 500 ms shown, 500 ms not.
// - Console text: the window's own console is an area in the window, which
//   also reads console lines and keys. When the program was started from a
//   terminal, the front end is assembled with that terminal's console
//   instead (host.cpp), and this one is not used.
// - Around an outside command the window shows that the console is in use;
//   keys typed into the window meanwhile are dropped, and the next present
//   composes the whole picture afresh. Without a terminal the command's
//   output (standard output and error) is shown in the console area as it
//   comes; its standard input stays what the menu's was.
// - Sounds: their tones as square waves queued to SDL audio, so the loop
//   never waits for a sound; the device is opened at the first sound. The
//   key click is silent unless ZOLT_CLICK=1, as in the terminal.
#include "platform/window/window_front_end.h"

#include <SDL.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "platform/clock.h"
#include "platform/pc98_keys.h"
#include "platform/sjis.h"
#include "platform/picture/compose.h"
#include "platform/window/console_area.h"
#include "platform/picture/fonts.h"
#include "platform/window/output_capture.h"
#include "platform/picture/snapshot.h"
#include "platform/window/tones.h"
#include "platform/window/window_keys.h"

namespace zolt::window {
namespace {

using picture::Composer;
using picture::DotRect;
using picture::Fonts;
using picture::find_font_files;
using picture::write_png;

constexpr int BLINK_MS = 500;
constexpr int SCREEN_MARGIN = 64;   // left free around the window at start

class WindowFrontEnd final : public FrontEnd {
 public:
  WindowFrontEnd(Clock& clock, WindowOptions options, std::function<std::unique_ptr<FrontEnd>()> fallback)
      : clock_(clock), options_(std::move(options)), make_fallback_(std::move(fallback)) {
    has_terminal_ = options_.terminal_console;
  }

  ~WindowFrontEnd() override {
    capture_.stop();
    close();
  }

  void present(const Screen& screen) override {
    if (!ensure_open()) return fallback_->present(screen);
    if (console_shown_ && !in_command_) {
      console_shown_ = false;
      composer_.invalidate();
    }
    if (console_shown_) return;
    last_screen_ = &screen;
    show(screen);
  }

  bool wait_input(int timeout_ms) override {
    if (fallback_) return fallback_->wait_input(timeout_ms);
    if (!open_) return false;
    write_snapshot_if_new();
    // The sound has been handed to the device: no audio work while idle.
    if (audio_ && SDL_GetQueuedAudioSize(audio_) == 0) SDL_PauseAudioDevice(audio_, 1);
    const Uint64 start = SDL_GetTicks64();
    for (;;) {
      pump();
      if (!keys_.empty()) return true;
      int left = timeout_ms - elapsed_ms(start);
      if (left <= 0) return false;
      if (blinking()) left = std::min(left, ms_to_next_blink());
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, std::max(left, 1)) == 1) handle(event);
      translator_.end_of_events(keys_);
      if (!keys_.empty()) return true;
      if (blinking() && last_screen_ && !console_shown_ && blink_phase() != shown_phase_) {
        show(*last_screen_);
        return false;   // the caller presents and waits again
      }
    }
  }

  std::optional<KeyEvent> take_key() override {
    if (fallback_) return fallback_->take_key();
    if (open_) pump();
    if (keys_.empty()) return std::nullopt;
    KeyEvent key = keys_.front();
    keys_.pop_front();
    return key;
  }

  void play(const Sound& sound) override {
    if (fallback_) return fallback_->play(sound);
    if (sound.kind == SoundKind::key_click && !options_.click) return;
    if (!open_audio()) return;
    for (const Tone& tone : sound.tones) {
      const auto samples = square_wave(tone.frequency_hz, tone.units * TONE_UNIT_MS);
      SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
    }
    SDL_PauseAudioDevice(audio_, 0);
  }

  void leave_full_screen() override {
    if (fallback_) return fallback_->leave_full_screen();
    if (!open_) return;
    in_command_ = true;
    console_.set_notice(has_terminal_ ? "外部プログラムを実行中です（コンソールは起動した端末にあります）"
                                      : "外部プログラムを実行中です");
    show_console();
    // Without a terminal the programs' console text comes into the window.
    // While a program runs this thread only waits for it, so the reader
    // thread is the only one that draws.
    if (!has_terminal_) {
      capture_.start([this](std::string_view text) {
        const std::lock_guard<std::mutex> lock(console_mutex_);
        console_.write(text);
        show_console();
      });
    }
  }

  void enter_full_screen() override {
    if (fallback_) return fallback_->enter_full_screen();
    if (!open_ || !in_command_) return;
    capture_.stop();
    in_command_ = false;
    console_.set_notice("");
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    keys_.clear();
    console_shown_ = false;
    composer_.invalidate();
  }

  void console_write(std::string_view sjis) override {
    if (fallback_) return fallback_->console_write(sjis);
    if (!ensure_open()) return fallback_->console_write(sjis);
    console_.write(sjis);
    show_console();
  }

  std::string console_read_line() override {
    if (fallback_) return fallback_->console_read_line();
    if (!ensure_open()) return fallback_->console_read_line();
    std::string line;
    show_console();
    for (;;) {
      const KeyEvent key = read_console_key();
      if (key.code == std::string(1, static_cast<char>(pc98::control::ret))) break;
      if (key.code == std::string(1, static_cast<char>(pc98::control::bs))) {
        if (!line.empty()) {
          std::size_t last = 0;
          for (std::size_t k = 0; k < line.size(); k += sjis::char_length(line, k))
            last = k;
          line.erase(last);
          console_.write("\x08");
        }
      } else if (!key.code.empty() && static_cast<unsigned char>(key.code[0]) >= 0x20) {
        line += key.code;
        console_.write(key.code);
      }
      show_console();
    }
    console_.write("\r\n");
    show_console();
    return line;
  }

  KeyEvent console_read_key() override {
    if (fallback_) return fallback_->console_read_key();
    if (!ensure_open()) return fallback_->console_read_key();
    show_console();
    return read_console_key();
  }

 private:
  static int elapsed_ms(Uint64 since) { return static_cast<int>(SDL_GetTicks64() - since); }

  // Opens the window the first time; on failure the fallback takes over.
  bool ensure_open() {
    if (open_) return true;
    if (fallback_) return false;
    std::string error;
    if (!open(error)) {
      std::fprintf(stderr, "ZOLT_DISPLAY=window: %s; using the terminal\n", error.c_str());
      close();
      fallback_ = make_fallback_();
      return false;
    }
    return true;
  }

  bool open(std::string& error) {
    fonts_ = Fonts::open(find_font_files(), error);
    if (!fonts_) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // The window surface is filled by this program itself; SDL needs no GPU
    // renderer behind it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("no window (") + SDL_GetError() + ")";
      return false;
    }
    video_ = true;
    const int lines = options_.aspect_4_3 ? 480 : GRAPHIC_HEIGHT;
    int scale = 1;
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
      scale = std::max(1, std::min((usable.w - SCREEN_MARGIN) / GRAPHIC_WIDTH, (usable.h - SCREEN_MARGIN) / lines));
    }
    window_ = SDL_CreateWindow("ZOLT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GRAPHIC_WIDTH * scale,
                               lines * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      error = std::string("no window (") + SDL_GetError() + ")";
      return false;
    }
    SDL_SetWindowMinimumSize(window_, GRAPHIC_WIDTH / 2, lines / 2);
    SDL_StartTextInput();
    open_ = true;
    return true;
  }

  void close() {
    if (audio_) SDL_CloseAudioDevice(audio_);
    audio_ = 0;
    if (staging_) SDL_FreeSurface(staging_);
    if (window_) SDL_DestroyWindow(window_);
    staging_ = nullptr;
    window_ = nullptr;
    if (audio_system_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    audio_system_ = video_ = false;
    if (open_) SDL_Quit();
    open_ = false;
  }

  bool open_audio() {
    if (audio_) return true;
    if (audio_failed_) return false;
    if (!audio_system_) {
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        audio_failed_ = true;
        return false;
      }
      audio_system_ = true;
    }
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (audio_ == 0) audio_failed_ = true;
    return audio_ != 0;
  }

  bool blinking() const { return last_screen_ && last_screen_->cursor_shown() && !console_shown_; }
  bool blink_phase() const {
    return (SDL_GetTicks64() / BLINK_MS) % 2 == 0;
  }
  int ms_to_next_blink() const {
    return static_cast<int>(BLINK_MS - SDL_GetTicks64() % BLINK_MS);
  }

  // Composes what changed and shows it.
  void show(const Screen& screen) {
    const bool phase = blink_phase();
    // Nothing that can be seen has changed: not even a look at the cells.
    if (composer_.valid() && &screen == composed_screen_ && screen.version() == composed_version_ &&
        (phase == shown_phase_ || !screen.cursor_shown()))
      return;
    shown_phase_ = phase;
    composed_screen_ = &screen;
    composed_version_ = screen.version();
    const auto changed = composer_.update(screen, *fonts_, shown_phase_);
    if (changed.empty()) return;
    render(&changed);
    ++frames_;
    place_input_method(screen);
  }

  // An input method shows its candidates by the text cursor.
  void place_input_method(const Screen& screen) {
    if (!screen.cursor_shown()) return;
    const int w = last_w_, h = last_h_;
    const SDL_Rect target = target_in(w, h);
    SDL_Rect cell{target.x + (screen.cursor_col() - 1) * 8 * target.w / GRAPHIC_WIDTH,
                  target.y + (screen.cursor_row() - 1) * 16 * target.h / GRAPHIC_HEIGHT, 8 * target.w / GRAPHIC_WIDTH,
                  16 * target.h / GRAPHIC_HEIGHT};
    if (cell.x == input_rect_.x && cell.y == input_rect_.y && cell.w == input_rect_.w) return;
    input_rect_ = cell;
    SDL_SetTextInputRect(&cell);
  }

  void show_console() {
    console_shown_ = true;
    console_.draw(console_screen_);
    composer_.update(console_screen_, *fonts_, true);
    composer_.invalidate();
    render(nullptr);
  }

  // Where the picture stands in a window of w x h: the largest whole
  // multiple that fits, centred (shrunk when the window is smaller).
  SDL_Rect target_in(int w, int h) const {
    const int lines = options_.aspect_4_3 ? 480 : GRAPHIC_HEIGHT;
    SDL_Rect target{0, 0, GRAPHIC_WIDTH, lines};
    const int scale = std::min(w / GRAPHIC_WIDTH, h / lines);
    if (scale >= 1) {
      target.w = GRAPHIC_WIDTH * scale;
      target.h = lines * scale;
    } else {
      const double f = std::min(static_cast<double>(w) / GRAPHIC_WIDTH, static_cast<double>(h) / lines);
      target.w = std::max(1, static_cast<int>(GRAPHIC_WIDTH * f));
      target.h = std::max(1, static_cast<int>(lines * f));
    }
    target.x = (w - target.w) / 2;
    target.y = (h - target.h) / 2;
    return target;
  }

  // The picture into the window's surface: the changed areas only (all of
  // it when changed is null, after a resize, or when the scale is not whole),
  // converted into a staging copy in the window's pixel format and scaled
  // nearest-neighbour; only those areas of the window are updated.
  void render(const std::vector<DotRect>* changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    bool all = changed == nullptr || surface != last_surface_ || surface->w != last_w_ || surface->h != last_h_;
    if (!staging_ || staging_->format->format != surface->format->format) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT, 32, surface->format->format);
      if (!staging_) return;
      SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
      all = true;
    }
    const SDL_Rect target = target_in(surface->w, surface->h);
    const int scale = target.w / GRAPHIC_WIDTH;
    const bool whole = target.w == GRAPHIC_WIDTH * scale && target.h == GRAPHIC_HEIGHT * scale && scale >= 1;
    if (!whole) all = true;
    if (all) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    }
    const auto& rgb = composer_.picture().rgb;
    const std::vector<DotRect> everything{{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT}};
    const std::vector<DotRect>& areas = all ? everything : *changed;
    std::vector<SDL_Rect> updated;
    for (const DotRect& r : areas) {
      const std::uint8_t* from = rgb.data() + (static_cast<std::size_t>(r.y) * GRAPHIC_WIDTH + static_cast<std::size_t>(r.x)) * 3;
      std::uint8_t* to = static_cast<std::uint8_t*>(staging_->pixels) + r.y * staging_->pitch + r.x * 4;
      SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB24, from, GRAPHIC_WIDTH * 3, staging_->format->format, to,
                        staging_->pitch);
      if (all) continue;
      SDL_Rect source{r.x, r.y, r.w, r.h};
      SDL_Rect dest{target.x + r.x * scale, target.y + r.y * scale, r.w * scale, r.h * scale};
      SDL_BlitScaled(staging_, &source, surface, &dest);
      updated.push_back(dest);
    }
    if (all) {
      SDL_Rect dest = target;
      SDL_BlitScaled(staging_, nullptr, surface, &dest);
      SDL_UpdateWindowSurface(window_);
    } else if (!updated.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
    }
    last_surface_ = surface;
    last_w_ = surface->w;
    last_h_ = surface->h;
  }

  void write_snapshot_if_new() {
    if (options_.snapshot_path.empty() || console_shown_ || frames_ == snapshot_frames_) return;
    snapshot_frames_ = frames_;
    write_png(options_.snapshot_path, composer_.picture());
  }

  void snapshot_key() {
    std::string path = options_.snapshot_path;
    if (path.empty()) {
      const char* home = std::getenv("HOME");
      path = std::string(home && *home ? home : ".") + "/zolt-snapshot.png";
    }
    write_png(path, composer_.picture());
  }

  void pump() {
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) handle(event);
    translator_.end_of_events(keys_);
  }

  void handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: interrupted(); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) interrupted();
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
          render(nullptr);
        break;
      case SDL_KEYDOWN:
      case SDL_TEXTINPUT:
        switch (translator_.feed(event, keys_)) {
          case WindowKey::full_screen: {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            render(nullptr);
            break;
          }
          case WindowKey::snapshot: snapshot_key(); break;
          case WindowKey::none: break;
        }
        break;
      default: break;
    }
  }

  // The window was closed: the program ends as by Ctrl+C.
  [[noreturn]] void interrupted() {
    close();
    std::signal(SIGINT, SIG_DFL);
    std::raise(SIGINT);
    std::_Exit(128 + SIGINT);
  }

  KeyEvent read_console_key() {
    for (;;) {
      if (auto key = take_key()) return *key;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 100) == 1) handle(event);
      translator_.end_of_events(keys_);
    }
  }

  [[maybe_unused]] Clock& clock_;
  WindowOptions options_;
  std::function<std::unique_ptr<FrontEnd>()> make_fallback_;
  std::unique_ptr<FrontEnd> fallback_;
  bool has_terminal_ = false;

  bool open_ = false, video_ = false, audio_system_ = false, audio_failed_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;        // the picture in the window's pixel format
  SDL_Surface* last_surface_ = nullptr;   // the window surface last drawn on, and its size
  int last_w_ = 0, last_h_ = 0;
  SDL_Rect input_rect_{-1, -1, 0, 0};     // where the input method was told the cursor is
  SDL_AudioDeviceID audio_ = 0;
  std::unique_ptr<Fonts> fonts_;

  Composer composer_;
  const Screen* last_screen_ = nullptr;
  const Screen* composed_screen_ = nullptr;   // the screen and version last composed
  std::uint64_t composed_version_ = 0;
  bool shown_phase_ = true;
  std::uint64_t frames_ = 0, snapshot_frames_ = 0;

  ConsoleArea console_;
  Screen console_screen_;
  bool console_shown_ = false;
  bool in_command_ = false;

  OutputCapture capture_;
  std::mutex console_mutex_;   // the console area while the reader thread draws

  KeyTranslator translator_;
  std::deque<KeyEvent> keys_;
};

}  // namespace

std::unique_ptr<FrontEnd> make_window_front_end(Clock& clock, WindowOptions options,
                                                std::function<std::unique_ptr<FrontEnd>()> fallback) {
  return std::make_unique<WindowFrontEnd>(clock, std::move(options), std::move(fallback));
}

}  // namespace zolt::window
