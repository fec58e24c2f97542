// The SDL window of the session: the picture of a frame (the menu's, or the
// console's) integer-scaled, F11's full screen, snapshots (F12 and
// ZOLT_SNAPSHOT) with a short notice in the window, the blinking cursor and
// the tones. Used by the window program (window_server.h) only.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sound.h"
#include "platform/picture/compose.h"
#include "platform/picture/fonts.h"
#include "platform/picture/snapshot.h"
#include "platform/window_link/frame.h"
#include "platform/window_options.h"

namespace zolt::window {

// The picture of a screen, as the window and the terminal compose it.
using picture::compose_picture;
using picture::Composer;
using picture::DotRect;
using picture::find_font_files;
using picture::FontFiles;
using picture::Fonts;
using picture::Glyph;
using picture::palette_rgb;
using picture::Picture;
using picture::read_png;
using picture::text_rgb;
using picture::write_png;

// What the window shows: the menu program's screen or the console.
enum class View { menu, console };

class WindowDisplay {
 public:
  explicit WindowDisplay(WindowOptions options);
  ~WindowDisplay();
  WindowDisplay(const WindowDisplay&) = delete;
  WindowDisplay& operator=(const WindowDisplay&) = delete;

  // The fonts and the video system: false, and error set, when a Shinonome
  // font is missing or the display cannot be opened (a driver without a
  // display, such as SDL's offscreen one, only when SDL_VIDEODRIVER asks
  // for it). warnings gets what does not stop the window (the fallback
  // font missing).
  bool start(std::string& error, std::vector<std::string>& warnings);
  // The window itself (shown at once, black until the first frame).
  bool open_window(std::string& error);
  bool is_open() const { return window_ != nullptr; }
  Uint32 window_id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
  // The connection to the X server when the window is an X11 one, else -1.
  int x_connection_fd() const { return window_ ? x_fd_ : -1; }
  // The X window was destroyed by another program.
  bool destroyed_from_outside() const;
  // The window goes (the user closed it); the rest stays for the end.
  void close_window();

  // Shows frame as the picture of view (only what changed is recomposed
  // and sent when view is already shown); a new picture starts the cursor's
  // blink with the cursor on.
  void show(View view, const Frame& frame) { show(view, frame, view == View::menu ? "menu" : "console"); }
  View view() const { return view_; }
  // Whether view has had a frame, and that frame shown once more.
  bool has_picture(View view) const { return has_frame_[static_cast<int>(view)]; }
  void show_again(View view) { show(view, Frame(frames_of_view_[static_cast<int>(view)]), "again"); }
  bool shown_anything() const { return shown_any_; }
  // The window's own events: exposure and size changes.
  void handle_window_event(const SDL_WindowEvent& event);
  void toggle_full_screen();
  bool full_screen() const;
  // F12: the picture to ZOLT_SNAPSHOT, else ~/zolt-snapshot.png, and a notice
  // in the window that says where, or why not.
  void snapshot_key();
  // A notice on the window's bottom row for NOTICE_MS (Shift-JIS).
  void notice(const std::string& sjis);

  // Time: the cursor's blink, the notice's end and the ZOLT_SNAPSHOT file
  // (written once the picture has stood still for a moment). Returns the
  // milliseconds until the next thing is due (-1: nothing).
  int tick();

  void play(SoundKind kind, const std::vector<Tone>& tones);

  const Picture& picture() const;
  std::uint64_t frames() const { return frames_; }
  // A line in ZOLT_WINDOW_TRACE: "NANOSECONDS what" (CLOCK_MONOTONIC): each
  // picture asked for, once it is on the display ("menu", "console", "again"
  // for the menu's last picture brought back), the start's steps ("started",
  // "fonts", "video", "window"), a client "connected" and a "frame" in.
  void trace(const char* what) const;

 private:
  void show(View view, const Frame& frame, const char* traced_as);
  void render(const std::vector<DotRect>* changed);
  void recompose(bool cursor_phase);
  void write_snapshot();
  SDL_Rect target_in(int w, int h) const;
  bool open_audio();
  bool cursor_phase() const;

  WindowOptions options_;
  std::unique_ptr<Fonts> fonts_;
  bool video_ = false, audio_system_ = false, audio_failed_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Surface* staging_ = nullptr;
  SDL_Surface* last_surface_ = nullptr;
  int last_w_ = 0, last_h_ = 0;
  SDL_AudioDeviceID audio_ = 0;

  View view_ = View::menu;
  bool shown_any_ = false;
  Frame frames_of_view_[2];
  bool has_frame_[2] = {false, false};
  Composer composers_[2];
  bool phase_ = true;             // the cursor's blink phase last composed
  std::uint64_t blink_start_ = 0;
  std::uint64_t frames_ = 0;

  std::string notice_;            // Shift-JIS; "" for none
  std::uint64_t notice_until_ = 0;
  Composer notice_composer_;

  bool snapshot_due_ = false;
  std::uint64_t snapshot_at_ = 0;
  bool snapshot_failure_said_ = false;
  int trace_ = -1;   // ZOLT_WINDOW_TRACE
  int x_fd_ = -1;
};

inline constexpr int BLINK_MS = 500;
inline constexpr int NOTICE_MS = 2500;
// How long the console's picture stands still before ZOLT_SNAPSHOT is
// written (a program that writes much text is not slowed by PNG writing).
inline constexpr int CONSOLE_SNAPSHOT_MS = 60;

}  // namespace zolt::window
