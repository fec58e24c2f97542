#include "platform/window/tones.h"

namespace zolt::window {

std::vector<std::int16_t> square_wave(int frequency_hz, int ms, int rate, std::int16_t amplitude) {
  const std::size_t count = static_cast<std::size_t>(static_cast<long long>(rate) * (ms < 0 ? 0 : ms) / 1000);
  std::vector<std::int16_t> samples(count, 0);
  if (frequency_hz <= 0 || frequency_hz * 2 > rate) return samples;
  // The phase runs in units of 1/rate of a period, so no error accumulates.
  long long phase = 0;
  for (auto& s : samples) {
    s = phase * 2 < rate ? amplitude : static_cast<std::int16_t>(-amplitude);
    phase += frequency_hz;
    if (phase >= rate) phase -= rate;
  }
  return samples;
}

}  // namespace zolt::window
