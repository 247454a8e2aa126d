// Cost of advancing tweens: one frame of 10,000 running float tweens, against a plain loop applying the
// same ease to the same number of floats. Prints the ratio after the Google Benchmark table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/anim/tween_runner.h"
#include "engine/anim/tweens.h"

namespace {

using namespace engine;

constexpr int kTweens = 10000;
constexpr Ease kEase = Ease::OutQuad;
// Long enough that no tween finishes during a run, so every frame is the steady state.
constexpr float kDuration = 1e9f;
constexpr float kStep = 1.0f / 60;

void BM_TweenFrame(benchmark::State& state) {
  std::vector<float> values(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i) {
    float* v = &values[i];
    TweenFloat([v] { return *v; }, [v](float x) { *v = x; }, 1.0f + static_cast<float>(i), kDuration)->SetEase(kEase);
  }
  for (auto _ : state) {
    TweenRunner::Update(kStep, kStep);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(values.data());
  TweenRunner::KillAll();
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainEaseLoop(benchmark::State& state) {
  std::vector<float> values(kTweens, 0.0f), ends(kTweens), elapsed(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i) ends[i] = 1.0f + static_cast<float>(i);
  benchmark::DoNotOptimize(ends.data());
  for (auto _ : state) {
    for (int i = 0; i < kTweens; ++i) {
      elapsed[i] += kStep;
      values[i] = ends[i] * Evaluate(kEase, elapsed[i] / kDuration);
    }
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(values.data());
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_PlainEaseLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (double r = reporter.Ratio("BM_TweenFrame", "BM_PlainEaseLoop"))
    std::printf("one frame of %d running tweens: %.2fx a plain loop easing as many floats\n", kTweens, r);
  return 0;
}
