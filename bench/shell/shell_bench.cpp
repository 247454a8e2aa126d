// Scrambling and hashing speed against their baselines, measured in the same run:
//   packXor over a buffer      vs  memcpy of the same buffer
//   Util::md5file on 64 MB     vs  the md5sum program on the same file
// Prints each pair's ratio (ours / baseline time) after the usual benchmark table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "assets/encrypt_util.h"
#include "bench/support/ratio_reporter.h"
#include "data/util.h"

namespace {

// Times two functions, each beside a reference doing comparable work, and prints the quotients.
// The in-memory pair uses buffers of its own, while the file pair shares the path held by
// BenchFile. main must therefore call MakeBenchFile before running the benchmarks, and deletes the
// directory only after they have finished.
constexpr size_t kXorBytes = 4 << 20;
constexpr size_t kFileBytes = 64 << 20;

std::filesystem::path& BenchFile() {
  static std::filesystem::path path;
  return path;
}

void BM_packXor(benchmark::State& state) {
  std::vector<uint8_t> buf(kXorBytes, 0x5A);
  for (auto _ : state) {
    EncryptUtil::packXor(buf, "qv!7Lk2p");
    benchmark::DoNotOptimize(buf.data());
    // Makes the compiler treat the buffer as read elsewhere, so it cannot drop the writes.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kXorBytes));
}

void BM_memcpy(benchmark::State& state) {
  std::vector<uint8_t> src(kXorBytes, 0x5A), dst(kXorBytes);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), kXorBytes);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kXorBytes));
}

void BM_md5file(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Util::md5file(BenchFile().string()));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

// Every iteration also pays for starting a shell and the program, not just for the hashing.
void BM_md5sum(benchmark::State& state) {
  std::string cmd = "md5sum '" + BenchFile().string() + "'";
  for (auto _ : state) {
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr) {
      state.SkipWithError("cannot run md5sum");
      return;
    }
    char line[256];
    // Reads the output to its end so that the child can finish writing; the digest itself is not
    // used.
    while (std::fgets(line, sizeof line, p) != nullptr) {
    }
    // pclose waits for the child and returns its status. A run skipped with an error is not stored
    // by the reporter, so no ratio is printed for it.
    if (pclose(p) != 0) {
      state.SkipWithError("md5sum failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileBytes));
}

BENCHMARK(BM_packXor);
BENCHMARK(BM_memcpy);
// Wall time is needed here because md5sum works in a child process, whose CPU time is not counted
// as this one's.
BENCHMARK(BM_md5file)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_md5sum)->UseRealTime()->Unit(benchmark::kMillisecond);

// Keeps the console table and remembers each run's time per iteration.
void PrintRatio(const qvbench::RatioReporter& r, const char* ours, const char* base) {
  if (double ratio = r.Ratio(ours, base)) std::printf("%s / %s: %.2f\n", ours, base, ratio);
}

void MakeBenchFile() {
  // The process id keeps simultaneous runs in separate directories.
  auto dir = std::filesystem::temp_directory_path() / ("qv_bench_shell_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  BenchFile() = dir / "64mb.bin";
  std::ofstream out(BenchFile(), std::ios::binary);
  std::vector<char> chunk(1 << 20);
  // The bytes start 7, 138, 13 and repeat every 256.
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 131 + 7);
  // Writes 64 chunks of 1 MiB; the stream is flushed and closed on return, before any benchmark
  // opens the file.
  for (size_t n = 0; n < kFileBytes; n += chunk.size())
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeBenchFile();
  qvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatio(reporter, "BM_packXor", "BM_memcpy");
  PrintRatio(reporter, "BM_md5file", "BM_md5sum");
  std::filesystem::remove_all(BenchFile().parent_path());
  benchmark::Shutdown();
  return 0;
}
