// Cost of the frame loop's per-frame call: one Update per behaviour for 10,000 behaviours, against a
// plain loop of virtual calls over the same objects. Prints the ratio after the Google Benchmark table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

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
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        times[r.run_name.function_name] = r.GetAdjustedCPUTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  auto frame = reporter.times.find("BM_PlayerFrame");
  auto plain = reporter.times.find("BM_PlainVirtualLoop");
  if (frame != reporter.times.end() && plain != reporter.times.end() && plain->second > 0)
    std::printf("per-frame call cost, %d behaviours: %.2fx a plain loop of virtual calls\n", kBehaviours,
                frame->second / plain->second);
  return 0;
}
