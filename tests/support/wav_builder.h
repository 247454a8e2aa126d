// MakeWav: a 16-bit PCM WAV file in memory, for fixtures that need a sound the decoder accepts.
// The samples are a sawtooth, not silence, so a test that mixes or resamples the clip sees them.
// MakeToneWav and Rms: a known tone in, its level measured in the mixer's output.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qv_test {

std::vector<uint8_t> MakeWav(int frames, int channels = 1, int rate = 8000);
// A sine tone of `amplitude` (0..1 of full scale), the same on every channel.
std::vector<uint8_t> MakeToneWav(double hz, double seconds, double amplitude, int rate = 44100, int channels = 1);

// Root mean square of one channel of 48 kHz stereo interleaved output over [from, to) seconds; a sine of
// amplitude A reads A / sqrt(2).
inline double Rms(const std::vector<float>& stereo, double from, double to, int channel = 0) {
  const size_t a = size_t(from * 48000), b = std::min(size_t(to * 48000), stereo.size() / 2);
  if (b <= a) return 0;
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += double(stereo[2 * i + channel]) * stereo[2 * i + channel];
  return std::sqrt(sum / double(b - a));
}

}  // namespace qv_test
