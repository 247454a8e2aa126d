#include "tests/support/wav_builder.h"

namespace qv_test {

std::vector<uint8_t> MakeWav(int frames, int channels, int rate) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (; *t; ++t) out.push_back(uint8_t(*t));
  };
  const uint32_t dataSize = uint32_t(frames) * channels * 2;
  tag("RIFF");
  u32(36 + dataSize);
  tag("WAVEfmt ");
  u32(16);
  u16(1);  // PCM
  u16(uint16_t(channels));
  u32(uint32_t(rate));
  u32(uint32_t(rate) * channels * 2);
  u16(uint16_t(channels * 2));
  u16(16);
  tag("data");
  u32(dataSize);
  for (int i = 0; i < frames * channels; ++i) u16(uint16_t(int16_t((i % 200) * 100 - 10000)));
  return out;
}

}  // namespace qv_test
