// Choices made here:
// - The window opens centred at the largest whole multiple of 640 x 400 (or
//   640 x 480 with ZOLT_ASPECT=4:3) that leaves 64 dots free around it on the
//   screen; the picture is shown in whole multiples of its size (the largest
//   that fits the window), nearest neighbour only, centred on black. It is
//   drawn into the window's own surface, and only the areas that changed are
//   sent to the display.
// - A text cursor blinks: 500 ms shown, 500 ms not, starting shown at every
//   new picture.
// - ZOLT_SNAPSHOT: the picture is written there each time it changed and
//   stands (the menu's at once, the console's after CONSOLE_SNAPSHOT_MS),
//   not at the cursor's blink. A file that cannot be written is said once on
//   standard error and in the window.
// - Notices (F12's, a snapshot that failed) stand on the bottom row, white on
//   blue, for NOTICE_MS; they are not part of the snapshot.
// - A window destroyed from outside (XDestroyWindow, as xdotool windowclose
//   does) counts as closed by its user; a connection to the X server cut
//   (XKillClient) ends the program with status 130 at once, and its clients
//   see it gone.
// - Sounds: their tones as square waves queued to SDL audio, so nothing ever
//   waits for a sound; the device is opened at the first sound and paused
//   when its queue has run out. The key click is silent unless ZOLT_CLICK=1.
#include "platform/window/window_display.h"

#include <SDL_syswm.h>
#include <alsa/asoundlib.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/sjis.h"
#include "platform/picture/snapshot.h"
#include "platform/window/tones.h"

namespace zolt::window {
namespace {

constexpr int SCREEN_MARGIN = 64;
constexpr int NOTICE_ROW = TEXT_ROWS;
constexpr int NOTICE_Y = (NOTICE_ROW - 1) * 16;

std::uint64_t now_ms() { return SDL_GetTicks64(); }

// A driver that shows nothing on any screen.
bool invisible_driver(const char* name) {
  return name && (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
                  std::strcmp(name, "evdev") == 0);
}

// Set by the X error handler, which has no other way to tell (Xlib's
// handlers take no user data).
std::atomic<bool> g_window_destroyed{false};

int on_x_error(Display*, XErrorEvent* error) {
  if (error->error_code == BadWindow) g_window_destroyed = true;
  return 0;
}

int on_x_connection_lost(Display*) { ::_exit(130); }

// One row of 0x00RRGGBB dots into a 32-bit row of the surface's format, each
// dot SCALE times (scale when SCALE is 0). XRGB: the surface's format is
// that one (red, green and blue at bits 16, 8 and 0).
template <bool XRGB, int SCALE>
void scale_row(const std::uint32_t* from, std::uint32_t* out, int width, const SDL_PixelFormat* f, int scale = SCALE) {
  const int n = SCALE > 0 ? SCALE : scale;
  for (int x = 0; x < width; ++x) {
    const std::uint32_t v = from[x];
    const std::uint32_t dot = XRGB ? (v | f->Amask)
                                   : ((v >> 16 & 0xFF) >> f->Rloss << f->Rshift) | ((v >> 8 & 0xFF) >> f->Gloss << f->Gshift) |
                                         ((v & 0xFF) >> f->Bloss << f->Bshift) | f->Amask;
    for (int k = 0; k < n; ++k) *out++ = dot;
  }
}

}  // namespace

bool WindowDisplay::destroyed_from_outside() const { return g_window_destroyed; }

WindowDisplay::WindowDisplay(WindowOptions options) : options_(std::move(options)) {
  if (!options_.trace_path.empty())
    trace_ = ::open(options_.trace_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
}

WindowDisplay::~WindowDisplay() {
  if (trace_ >= 0) ::close(trace_);
  if (audio_) SDL_CloseAudioDevice(audio_);
  close_window();
  // SDL would wait for a destroyed window to be unmapped: the process ends
  // without closing the video system.
  if (g_window_destroyed) return;
  if (audio_system_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (video_ || audio_system_) SDL_Quit();
}

bool WindowDisplay::start(std::string& error, std::vector<std::string>& warnings) {
  trace("started");
  // The fonts are read while the video system starts.
  const FontFiles files = find_font_files();
  std::string font_error;
  std::thread reading([this, &files, &font_error] { fonts_ = Fonts::open(files, font_error); });
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // The window surface is filled by this program itself; SDL needs no GPU
  // renderer behind it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Only the display that the environment names is tried: SDL's other
  // drivers would say things of their own on standard error, or open an
  // invisible window.
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("SDL_VIDEODRIVER")) {
    if (set("DISPLAY") && !set("WAYLAND_DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (set("WAYLAND_DISPLAY") && !set("DISPLAY")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "wayland");
  }
  const bool video = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const std::string video_error = video ? "" : SDL_GetError();
  reading.join();
  if (!fonts_) {
    error = font_error;
    if (video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  trace("fonts");
  if (files.fallback.empty())
    warnings.push_back("the fallback font (GNU Unifont, unifont_jp.hex) is not installed: characters that the "
                       "Shinonome fonts lack stay blank");
  if (!video) {
    const char* display = std::getenv("DISPLAY");
    error = std::string("the display ") + (display && *display ? display : "") + " cannot be opened (" +
            video_error + ")";
    return false;
  }
  video_ = true;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const char* driver = SDL_GetCurrentVideoDriver();
  if (invisible_driver(driver) && !(asked && *asked)) {
    const char* display = std::getenv("DISPLAY");
    error = std::string("the display ") + (display && *display ? display : "") + " cannot be opened";
    return false;
  }
  trace("video");
  if (driver && std::strcmp(driver, "x11") == 0) {
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_connection_lost);
  }
  return true;
}

bool WindowDisplay::open_window(std::string& error) {
  const int lines = options_.aspect_4_3 ? 480 : GRAPHIC_HEIGHT;
  int scale = 1;
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0)
    scale = std::max(1, std::min((usable.w - SCREEN_MARGIN) / GRAPHIC_WIDTH, (usable.h - SCREEN_MARGIN) / lines));
  window_ = SDL_CreateWindow("ZOLT", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GRAPHIC_WIDTH * scale,
                             lines * scale, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!window_) {
    error = std::string("no window (") + SDL_GetError() + ")";
    return false;
  }
  SDL_SetWindowMinimumSize(window_, GRAPHIC_WIDTH / 2, lines / 2);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11)
    x_fd_ = ConnectionNumber(info.info.x11.display);
  SDL_StartTextInput();
  render(nullptr);
  trace("window");
  return true;
}

void WindowDisplay::close_window() {
  if (staging_) SDL_FreeSurface(staging_);
  staging_ = nullptr;
  // A window destroyed from outside is not destroyed again: SDL would wait
  // for it to be unmapped.
  if (window_ && !g_window_destroyed) SDL_DestroyWindow(window_);
  window_ = nullptr;
  last_surface_ = nullptr;
}

const Picture& WindowDisplay::picture() const { return composers_[static_cast<int>(view_)].picture(); }

bool WindowDisplay::cursor_phase() const { return ((now_ms() - blink_start_) / BLINK_MS) % 2 == 0; }

void WindowDisplay::show(View view, const Frame& frame, const char* traced_as) {
  const bool switched = view != view_ || !shown_any_;
  view_ = view;
  shown_any_ = true;
  frames_of_view_[static_cast<int>(view)] = frame;
  has_frame_[static_cast<int>(view)] = true;
  blink_start_ = now_ms();
  phase_ = true;
  Composer& composer = composers_[static_cast<int>(view)];
  const auto changed = composer.update(frame, *fonts_, true);
  if (!changed.empty() || switched) {
    ++frames_;
    snapshot_due_ = true;
    snapshot_at_ = now_ms() + (view == View::console ? CONSOLE_SNAPSHOT_MS : 0);
  }
  if (switched) {
    render(nullptr);
  } else if (!changed.empty()) {
    render(&changed);
  }
  trace(traced_as);
}

void WindowDisplay::trace(const char* what) const {
  if (trace_ < 0) return;
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  ::dprintf(trace_, "%lld %s\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, what);
}

void WindowDisplay::recompose(bool phase) {
  phase_ = phase;
  const auto changed =
      composers_[static_cast<int>(view_)].update(frames_of_view_[static_cast<int>(view_)], *fonts_, phase);
  if (!changed.empty()) render(&changed);
}

void WindowDisplay::handle_window_event(const SDL_WindowEvent& event) {
  if (event.event == SDL_WINDOWEVENT_EXPOSED || event.event == SDL_WINDOWEVENT_SIZE_CHANGED) render(nullptr);
}

bool WindowDisplay::full_screen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

void WindowDisplay::toggle_full_screen() {
  if (!window_) return;
  SDL_SetWindowFullscreen(window_, full_screen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  render(nullptr);
}

void WindowDisplay::snapshot_key() {
  std::string path = options_.snapshot_path;
  if (path.empty()) {
    const char* home = std::getenv("HOME");
    path = std::string(home && *home ? home : ".") + "/zolt-snapshot.png";
  }
  if (write_png(path, picture())) {
    notice("スナップショットを書きました： " + sjis::from_host(path));
  } else {
    notice("スナップショットを書けません： " + sjis::from_host(path) + " (" + sjis::from_host(std::strerror(errno)) + ")");
  }
}

void WindowDisplay::notice(const std::string& sjis) {
  notice_ = sjis;
  notice_until_ = now_ms() + NOTICE_MS;
  Frame strip;
  strip.palette = default_palette();   // colour 1: blue
  strip.fill(0, NOTICE_Y, GRAPHIC_WIDTH - 1, GRAPHIC_HEIGHT - 1, 1);
  std::string text = sjis::cut(sjis, TEXT_COLS - 2);
  int col = 2;
  for (std::size_t i = 0; i < text.size() && col <= TEXT_COLS;) {
    const std::size_t n = sjis::char_length(text, i);
    if (n == 2 && col < TEXT_COLS) {
      strip.cell(NOTICE_ROW, col) = TextCell{static_cast<std::uint8_t>(text[i]), 7, CellPart::lead};
      strip.cell(NOTICE_ROW, col + 1) = TextCell{static_cast<std::uint8_t>(text[i + 1]), 7, CellPart::trail};
      col += 2;
    } else {
      strip.cell(NOTICE_ROW, col) = TextCell{static_cast<std::uint8_t>(text[i]), 7, CellPart::single};
      ++col;
    }
    i += n;
  }
  notice_composer_.invalidate();
  notice_composer_.update(strip, *fonts_, false);
  render(nullptr);
}

int WindowDisplay::tick() {
  const std::uint64_t now = now_ms();
  int next = -1;
  const auto soonest = [&next](std::uint64_t at, std::uint64_t now_) {
    const int ms = at > now_ ? static_cast<int>(at - now_) : 0;
    if (next < 0 || ms < next) next = ms;
  };
  if (!notice_.empty() && now >= notice_until_) {
    notice_.clear();
    render(nullptr);
  }
  if (!notice_.empty()) soonest(notice_until_, now);
  const Frame& shown = frames_of_view_[static_cast<int>(view_)];
  if (window_ && shown_any_ && shown.cursor_shown) {
    const bool phase = cursor_phase();
    if (phase != phase_) recompose(phase);
    soonest(now + BLINK_MS - (now - blink_start_) % BLINK_MS, now);
  }
  // The sound has been handed to the device: no audio work while idle.
  if (audio_) {
    if (SDL_GetQueuedAudioSize(audio_) == 0) {
      SDL_PauseAudioDevice(audio_, 1);
    } else {
      soonest(now + 100, now);
    }
  }
  if (snapshot_due_ && !options_.snapshot_path.empty()) {
    if (now >= snapshot_at_) {
      write_snapshot();
    } else {
      soonest(snapshot_at_, now);
    }
  }
  return next;
}

void WindowDisplay::write_snapshot() {
  snapshot_due_ = false;
  // The picture with the cursor on, as the new picture first showed it.
  Picture picture = composers_[static_cast<int>(view_)].picture();
  if (!phase_) picture = compose_picture(frames_of_view_[static_cast<int>(view_)], *fonts_, true);
  if (write_png(options_.snapshot_path, picture) || snapshot_failure_said_) return;
  snapshot_failure_said_ = true;
  const std::string why = std::strerror(errno);
  std::fprintf(stderr, "ZOLT_SNAPSHOT=%s cannot be written (%s)\n", options_.snapshot_path.c_str(), why.c_str());
  notice("スナップショットを書けません： " + sjis::from_host(options_.snapshot_path) + " (" + sjis::from_host(why) +
         ")");
}

SDL_Rect WindowDisplay::target_in(int w, int h) const {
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

// The picture into the window's surface: the changed areas only (all of it
// when changed is null or after a resize), scaled nearest-neighbour, and
// only those areas of the window are sent to the display. A notice stands
// over the bottom row. On a 32-bit surface at a whole scale each dot is
// written straight into the surface (one row, then copies of it); otherwise
// through a staging copy in the window's pixel format and SDL's scaler.
void WindowDisplay::render(const std::vector<DotRect>* changed) {
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const bool resized = surface != last_surface_ || surface->w != last_w_ || surface->h != last_h_;
  const bool all = changed == nullptr || resized;
  const SDL_Rect target = target_in(surface->w, surface->h);
  const int scale = target.w / GRAPHIC_WIDTH;
  const bool whole = scale >= 1 && target.w == GRAPHIC_WIDTH * scale && target.h == GRAPHIC_HEIGHT * scale;
  const std::vector<DotRect> everything{{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT}};
  std::vector<DotRect> areas = all || !whole ? everything : *changed;
  const bool with_notice = !notice_.empty();
  if (with_notice && areas.size() != 1) areas.push_back({0, NOTICE_Y, GRAPHIC_WIDTH, 16});
  const bool must_lock = SDL_MUSTLOCK(surface);
  if (must_lock && SDL_LockSurface(surface) != 0) return;
  if (resized || !whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  // The picture's row y, or the notice's over the bottom row.
  const auto source_row = [&](int y) {
    const Composer& from = with_notice && y >= NOTICE_Y ? notice_composer_ : composers_[static_cast<int>(view_)];
    return from.dots() + static_cast<std::size_t>(y) * GRAPHIC_WIDTH;
  };
  if (whole && surface->format->BytesPerPixel == 4) {
    const SDL_PixelFormat* f = surface->format;
    // The X server's usual format: the loop below is then plain stores.
    const bool xrgb = f->Rshift == 16 && f->Gshift == 8 && f->Bshift == 0 && f->Rloss == 0 && f->Gloss == 0 &&
                      f->Bloss == 0;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    for (const DotRect& r : areas) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        const std::uint32_t* from = source_row(y) + r.x;
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + static_cast<std::ptrdiff_t>(target.y + y * scale) * surface->pitch) +
                    target.x + r.x * scale;
        if (xrgb && scale == 2) {
          scale_row<true, 2>(from, row, r.w, f);
        } else if (xrgb && scale == 1) {
          scale_row<true, 1>(from, row, r.w, f);
        } else {
          scale_row<false, 0>(from, row, r.w, f, scale);
        }
        for (int k = 1; k < scale; ++k)
          std::memcpy(reinterpret_cast<std::uint8_t*>(row) + static_cast<std::ptrdiff_t>(k) * surface->pitch, row,
                      static_cast<std::size_t>(r.w * scale) * 4);
      }
    }
    if (must_lock) SDL_UnlockSurface(surface);
  } else {
    if (must_lock) SDL_UnlockSurface(surface);
    if (!staging_ || staging_->format->format != surface->format->format) {
      if (staging_) SDL_FreeSurface(staging_);
      staging_ = SDL_CreateRGBSurfaceWithFormat(0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT, 32, surface->format->format);
      if (!staging_) return;
      SDL_SetSurfaceBlendMode(staging_, SDL_BLENDMODE_NONE);
      areas = everything;
    }
    for (const DotRect& r : areas) {
      for (int y = r.y; y < r.y + r.h; ++y) {
        std::uint8_t* to = static_cast<std::uint8_t*>(staging_->pixels) + y * staging_->pitch + r.x * 4;
        SDL_ConvertPixels(r.w, 1, SDL_PIXELFORMAT_RGB888, source_row(y) + r.x, GRAPHIC_WIDTH * 4,
                          staging_->format->format, to, staging_->pitch);
      }
      SDL_Rect source{r.x, r.y, r.w, r.h};
      SDL_Rect dest = whole ? SDL_Rect{target.x + r.x * scale, target.y + r.y * scale, r.w * scale, r.h * scale} : target;
      SDL_BlitScaled(staging_, whole ? &source : nullptr, surface, &dest);
    }
  }
  if (resized || !whole) {
    SDL_UpdateWindowSurface(window_);
  } else {
    std::vector<SDL_Rect> updated;
    for (const DotRect& r : areas)
      updated.push_back({target.x + r.x * scale, target.y + r.y * scale, r.w * scale, r.h * scale});
    SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
  }
  last_surface_ = surface;
  last_w_ = surface->w;
  last_h_ = surface->h;
}

namespace {

// ALSA writes its own messages to standard error when it finds no sound
// device (some twenty lines, on the terminal the session was started from);
// they are not shown, and a window without sound says so in one line.
void quiet_alsa(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

bool WindowDisplay::open_audio() {
  if (audio_) return true;
  if (audio_failed_) return false;
  snd_lib_error_set_handler(quiet_alsa);
  if (!audio_system_ && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) audio_system_ = true;
  if (audio_system_) {
    SDL_AudioSpec want{};
    want.freq = AUDIO_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  }
  if (audio_ == 0) {
    audio_failed_ = true;
    std::fprintf(stderr, "ZOLT_DISPLAY=window: no sound (%s); the window stays silent\n", SDL_GetError());
  }
  return audio_ != 0;
}

void WindowDisplay::play(SoundKind kind, const std::vector<Tone>& tones) {
  if (kind == SoundKind::key_click && !options_.click) return;
  if (!open_audio()) return;
  if (SDL_GetQueuedAudioSize(audio_) == 0) SDL_PauseAudioDevice(audio_, 1);
  for (const Tone& tone : tones) {
    const auto samples = square_wave(tone.frequency_hz, tone.units * TONE_UNIT_MS);
    SDL_QueueAudio(audio_, samples.data(), static_cast<Uint32>(samples.size() * sizeof(std::int16_t)));
  }
  SDL_PauseAudioDevice(audio_, 0);
}

}  // namespace zolt::window
