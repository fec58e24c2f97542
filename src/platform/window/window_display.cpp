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

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/sjis.h"
#include "platform/window/snapshot.h"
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

}  // namespace

bool WindowDisplay::destroyed_from_outside() const { return g_window_destroyed; }

WindowDisplay::WindowDisplay(WindowOptions options) : options_(std::move(options)) {}

WindowDisplay::~WindowDisplay() {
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
  const FontFiles files = find_font_files();
  fonts_ = Fonts::open(files, error);
  if (!fonts_) return false;
  if (files.fallback.empty())
    warnings.push_back("the fallback font (GNU Unifont, unifont_jp.hex) is not installed: characters that the "
                       "Shinonome fonts lack stay blank");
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
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* display = std::getenv("DISPLAY");
    error = std::string("the display ") + (display && *display ? display : "") + " cannot be opened (" +
            SDL_GetError() + ")";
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
  SDL_StartTextInput();
  render(nullptr);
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

void WindowDisplay::show(View view, const Frame& frame) {
  const bool switched = view != view_ || !shown_any_;
  view_ = view;
  shown_any_ = true;
  frames_of_view_[static_cast<int>(view)] = frame;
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
// when changed is null, after a resize, or when the scale is not whole),
// converted into a staging copy in the window's pixel format and scaled
// nearest-neighbour; only those areas of the window are updated. A notice
// stands over the bottom row.
void WindowDisplay::render(const std::vector<DotRect>* changed) {
  if (!window_) return;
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
  if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
  const auto convert = [this](const Picture& from_picture, const DotRect& r) {
    const std::uint8_t* from = from_picture.rgb.data() +
                               (static_cast<std::size_t>(r.y) * GRAPHIC_WIDTH + static_cast<std::size_t>(r.x)) * 3;
    std::uint8_t* to = static_cast<std::uint8_t*>(staging_->pixels) + r.y * staging_->pitch + r.x * 4;
    SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB24, from, GRAPHIC_WIDTH * 3, staging_->format->format, to,
                      staging_->pitch);
  };
  const std::vector<DotRect> everything{{0, 0, GRAPHIC_WIDTH, GRAPHIC_HEIGHT}};
  std::vector<DotRect> areas = all ? everything : *changed;
  const bool with_notice = !notice_.empty();
  if (with_notice && !all) areas.push_back({0, NOTICE_Y, GRAPHIC_WIDTH, 16});
  for (const DotRect& r : areas) convert(picture(), r);
  if (with_notice) convert(notice_composer_.picture(), {0, NOTICE_Y, GRAPHIC_WIDTH, 16});
  if (all) {
    SDL_Rect dest = target;
    SDL_BlitScaled(staging_, nullptr, surface, &dest);
    SDL_UpdateWindowSurface(window_);
  } else {
    std::vector<SDL_Rect> updated;
    for (const DotRect& r : areas) {
      SDL_Rect source{r.x, r.y, r.w, r.h};
      SDL_Rect dest{target.x + r.x * scale, target.y + r.y * scale, r.w * scale, r.h * scale};
      SDL_BlitScaled(staging_, &source, surface, &dest);
      updated.push_back(dest);
    }
    if (!updated.empty()) SDL_UpdateWindowSurfaceRects(window_, updated.data(), static_cast<int>(updated.size()));
  }
  last_surface_ = surface;
  last_w_ = surface->w;
  last_h_ = surface->h;
}

bool WindowDisplay::open_audio() {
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
