// Mixing 32 voices for one second of output (48 000 frames, in 800-frame blocks as at 60 frames per
// second) against a plain loop summing the same pre-resampled buffers: the price of the mixer's voice
// bookkeeping, clamping and sink over the bare arithmetic.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bench/support/ratio_reporter.h"
#include "engine/assets/audio_clip.h"
#include "engine/audio/audio_mixer.h"

namespace {

constexpr int kVoices = 32;
constexpr int kBlock = 800;
constexpr int kSecond = 48000;

// Two seconds of a 48 kHz stereo tone, so no voice ends within the measured second.
std::shared_ptr<engine::AudioClip> Clip(int i) {
  auto clip = engine::AudioClip::Create("v" + std::to_string(i), 2 * kSecond, 2, kSecond);
  std::vector<float> s(4 * kSecond);
  for (size_t f = 0; f < s.size() / 2; ++f) s[2 * f] = s[2 * f + 1] = 0.02f * std::sin(0.01f * (i + 1) * f);
  clip->SetData(s, 0);
  return clip;
}

void BM_MixerSecond(benchmark::State& state) {
  engine::AudioMixer& mixer = engine::AudioMixer::Get();
  std::vector<std::shared_ptr<engine::AudioClip>> clips;
  for (int i = 0; i < kVoices; ++i) clips.push_back(Clip(i));
  for (auto _ : state) {
    state.PauseTiming();
    mixer.Reset();
    for (auto& c : clips) mixer.Start(c, 0.8f, false);
    state.ResumeTiming();
    for (int done = 0; done < kSecond; done += kBlock) mixer.Mix(kBlock);
  }
  mixer.Reset();
}
BENCHMARK(BM_MixerSecond)->Unit(benchmark::kMillisecond);

void BM_PlainSumSecond(benchmark::State& state) {
  std::vector<std::shared_ptr<const std::vector<float>>> pcm;
  for (int i = 0; i < kVoices; ++i) pcm.push_back(Clip(i)->mixData());
  std::vector<float> block(2 * kBlock);
  for (auto _ : state) {
    for (int done = 0; done < kSecond; done += kBlock) {
      std::fill(block.begin(), block.end(), 0.0f);
      for (const auto& p : pcm) {
        const float* s = p->data() + 2 * static_cast<size_t>(done);
        for (int i = 0; i < 2 * kBlock; ++i) block[i] += s[i] * 0.8f;
      }
      benchmark::DoNotOptimize(block.data());
    }
  }
}
BENCHMARK(BM_PlainSumSecond)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (double r = reporter.Ratio("BM_MixerSecond", "BM_PlainSumSecond"))
    std::printf("mixing %d voices for one second: %.2fx a plain loop summing the same buffers\n", kVoices, r);
  return 0;
}
