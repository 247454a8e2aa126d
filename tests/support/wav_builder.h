// MakeWav: a 16-bit PCM WAV file in memory, for fixtures that need a sound the decoder accepts.
// The samples are a sawtooth, not silence, so a test that mixes or resamples the clip sees them.
#pragma once
#include <cstdint>
#include <vector>

namespace qv_test {

std::vector<uint8_t> MakeWav(int frames, int channels = 1, int rate = 8000);

}  // namespace qv_test
