// The tones of the window front end: square waves.
#pragma once

#include <cstdint>
#include <vector>

namespace zolt::window {

// One duration unit of a tone. Short, so that the three parts of the error
// beep (tone, rest, tone) are heard as two separate beeps.
inline constexpr int TONE_UNIT_MS = 60;
inline constexpr int AUDIO_RATE = 22050;   // samples per second, mono
inline constexpr std::int16_t TONE_AMPLITUDE = 6000;

// The samples of a square wave of frequency_hz lasting ms (silence for 0 Hz).
std::vector<std::int16_t> square_wave(int frequency_hz, int ms, int rate = AUDIO_RATE,
                                      std::int16_t amplitude = TONE_AMPLITUDE);

}  // namespace zolt::window
