// QvRand's xorshift step against the standard Mersenne Twister.
#include <benchmark/benchmark.h>

#include <random>

#include "data/qv_rand.h"

namespace {

void BM_QvRand_Get(benchmark::State& state) {
  QvRand r;
  r.SetSeed(1);
  for (auto _ : state) benchmark::DoNotOptimize(r.Get());
}
BENCHMARK(BM_QvRand_Get);

void BM_Mt19937(benchmark::State& state) {
  std::mt19937 r(1);
  for (auto _ : state) benchmark::DoNotOptimize(r());
}
BENCHMARK(BM_Mt19937);

}  // namespace
