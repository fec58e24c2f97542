// The sounds the programs make, described to the front end: what a sound is
// (a key click or an error beep) together with its tones and their lengths,
// so each front end decides how to ring it (the terminal rings its bell, a
// window plays the tones, the headless front end records them).
#pragma once

#include <span>

namespace zolt {

// A tone of frequency_hz for units duration units (0 Hz = a rest).
struct Tone {
  int frequency_hz = 0;
  int units = 0;
};

enum class SoundKind { key_click, error_beep };

struct Sound {
  SoundKind kind;
  std::span<const Tone> tones;
};

namespace sounds {
inline constexpr Tone KEY_CLICK_TONES[] = {{900, 1}};
inline constexpr Tone ERROR_BEEP_TONES[] = {{1000, 1}, {0, 1}, {1000, 1}};
// 900 Hz for one unit.
inline constexpr Sound key_click{SoundKind::key_click, KEY_CLICK_TONES};
// 1000 Hz, rest, 1000 Hz: one unit each.
inline constexpr Sound error_beep{SoundKind::error_beep, ERROR_BEEP_TONES};
}  // namespace sounds

}  // namespace zolt
