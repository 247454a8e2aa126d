// Cost of the frame loop's per-frame call: one Update per behaviour for 10,000 behaviours, against a
// plain loop of virtual calls over the same objects. Prints the ratio after the Google Benchmark table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/core/behaviour.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"

namespace {

using namespace engine;

constexpr int kBehaviours = 10000;

class Counter : public Behaviour {
 public:
  // Public so the baseline can call it directly. Not inlinable, so the baseline's speculative
  // devirtualization cannot fold the call away: both sides pay one call per object.
  [[gnu::noinline]] void Update() override { ++ticks; }
  long ticks = 0;
};

struct World {
  World() : player(std::make_unique<VirtualClock>(1.0 / 60)) {
    GameObject* root = GameObject::Create("root");
    for (int i = 0; i < kBehaviours; ++i)
      counters.push_back(GameObject::Create("c", root->transform())->AddComponent<Counter>());
    player.RunFrames(2);  // Start has run; lists without overrides are pruned
  }
  Player player;
  std::vector<Counter*> counters;
};

void BM_PlayerFrame(benchmark::State& state) {
  World w;
  for (auto _ : state) w.player.RunFrame();
  benchmark::DoNotOptimize(w.counters.front()->ticks);
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_PlayerFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainVirtualLoop(benchmark::State& state) {
  World w;
  std::vector<Counter*> objs = w.counters;
  benchmark::DoNotOptimize(objs.data());
  for (auto _ : state) {
    for (Counter* c : objs) c->Update();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBehaviours);
}
BENCHMARK(BM_PlainVirtualLoop)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's time per iteration for the closing ratio.
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (double r = reporter.Ratio("BM_PlayerFrame", "BM_PlainVirtualLoop"))
    std::printf("per-frame call cost, %d behaviours: %.2fx a plain loop of virtual calls\n", kBehaviours, r);
  return 0;
}
