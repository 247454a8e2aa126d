// Triggering an event with 10 listeners against calling 10 std::functions directly.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "services/qv_event_dispatcher.h"

namespace {

// Listeners on both sides add to this one global, so each call does the same visible work.
int g_sink = 0;

void BM_QvEventDispatcher_TriggerEvent(benchmark::State& state) {
  for (int i = 0; i < 10; ++i) {
    QvEventDispatcher::AddEventListener<int>("bench", [](int n) { g_sink += n; });
  }
  for (auto _ : state) QvEventDispatcher::TriggerEvent("bench", 1);
  // Google Benchmark may run this function several times to settle the iteration count, and the
  // dispatcher is static: listeners left from one run would join the ten of the next.
  QvEventDispatcher::Cleanup();
  benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_QvEventDispatcher_TriggerEvent);

void BM_StdFunctions(benchmark::State& state) {
  std::vector<std::function<void(int)>> listeners;
  for (int i = 0; i < 10; ++i) listeners.emplace_back([](int n) { g_sink += n; });
  for (auto _ : state) {
    for (const auto& f : listeners) f(1);
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(g_sink);
}
BENCHMARK(BM_StdFunctions);

}  // namespace
