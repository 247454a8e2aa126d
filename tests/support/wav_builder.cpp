/*
 * Generates integer samples, a sawtooth or a sine, and passes them to one shared writer that puts
 * a 44-byte header in front.
 */
#include "tests/support/wav_builder.h"

#include <cmath>

namespace qv_test {

namespace {

std::vector<uint8_t> Wav(const std::vector<int16_t>& samples, int channels, int rate) {
  std::vector<uint8_t> out;
  // WAV numbers are little-endian, so the lowest byte goes out first whatever the host's byte
  // order.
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
  const uint32_t dataSize = uint32_t(samples.size()) * 2;
  tag("RIFF");
  // The RIFF size leaves out its own first 8 bytes: 800 mono samples are 1600 data bytes, so it
  // reads 1636.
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
  for (int16_t v : samples) u16(uint16_t(v));
  return out;
}

}  // namespace

std::vector<uint8_t> MakeWav(int frames, int channels, int rate) {
  std::vector<int16_t> s(size_t(frames) * channels);
  // Climbs from -10000 to 9900 in steps of 100 and restarts after 200 interleaved values.
  for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t((i % 200) * 100 - 10000);
  return Wav(s, channels, rate);
}

std::vector<uint8_t> MakeToneWav(double hz, double seconds, double amplitude, int rate, int channels) {
  const size_t frames = size_t(seconds * rate);
  std::vector<int16_t> s(frames * channels);
  for (size_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * M_PI * hz * double(i) / rate);
    for (int c = 0; c < channels; ++c) s[i * channels + c] = int16_t(std::lround(v * 32767));
  }
  return Wav(s, channels, rate);
}

}  // namespace qv_test
