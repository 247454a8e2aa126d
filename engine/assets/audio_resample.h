// ToMixFormat: a clip's samples in the mixer's format (48 kHz stereo, interleaved), resampled with
// libsamplerate. Done once per clip when its data loads, so mixing is a plain sum. Thread-safe.
#pragma once
#include <vector>

namespace engine {

inline constexpr int kMixFrequency = 48000;
inline constexpr int kMixChannels = 2;

// Mono is copied to both sides; beyond two channels only the first two are kept. Empty on bad input.
std::vector<float> ToMixFormat(const std::vector<float>& interleaved, int channels, int frequency);

}  // namespace engine
