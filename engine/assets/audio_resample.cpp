/*
 * Brings interleaved samples to the mixer's format in two steps. The channels are reduced or
 * doubled to stereo first, so the converter always works on two channels, and the rate is
 * converted only when it differs from the mixer's.
 */
#include "engine/assets/audio_resample.h"

#include <samplerate.h>

#include <cmath>

namespace engine {

namespace {

// Integer division drops an incomplete last frame: 7 floats in 2 channels give 3 frames.
std::vector<float> ToStereo(const std::vector<float>& in, int channels) {
  const size_t frames = in.size() / static_cast<size_t>(channels);
  std::vector<float> out(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    const float* f = &in[i * channels];
    out[2 * i] = f[0];
    out[2 * i + 1] = channels == 1 ? f[0] : f[1];
  }
  return out;
}

}  // namespace

std::vector<float> ToMixFormat(const std::vector<float>& interleaved, int channels, int frequency) {
  if (channels <= 0 || frequency <= 0 || interleaved.empty()) return {};
  std::vector<float> stereo = ToStereo(interleaved, channels);
  if (frequency == kMixFrequency) return stereo;
  const double ratio = static_cast<double>(kMixFrequency) / frequency;
  const long inFrames = static_cast<long>(stereo.size() / 2);
  // One frame of headroom: the converter may round up.
  const long outFrames = static_cast<long>(std::ceil(inFrames * ratio)) + 1;
  // For example, 1000 frames at 22050 Hz come to 2176.9, so 2178 frames or 4356 floats are
  // reserved; the resize below trims them to what was produced.
  std::vector<float> out(static_cast<size_t>(outFrames) * 2);
  SRC_DATA d{};
  d.data_in = stereo.data();
  d.input_frames = inFrames;
  d.data_out = out.data();
  d.output_frames = outFrames;
  d.src_ratio = ratio;
  if (src_simple(&d, SRC_SINC_MEDIUM_QUALITY, 2) != 0) return {};
  out.resize(static_cast<size_t>(d.output_frames_gen) * 2);
  return out;
}

}  // namespace engine
