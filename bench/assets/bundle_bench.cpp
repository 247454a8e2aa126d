// Opening a bundle and loading a 64 KB text asset, against reading the same bytes from a plain file.
// Prints the ratio bundle / plain file after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>

#include "bench/support/ratio_reporter.h"
#include "engine/assets/asset_bundle.h"
#include "engine/assets/bundle_writer.h"
#include "engine/assets/text_asset.h"
#include "engine/io/file_util.h"

namespace {

const std::filesystem::path kDir = std::filesystem::temp_directory_path() / "qv_bench_assets";
const std::string kBundle = (kDir / "text.assetbundle").string();
const std::string kPlain = (kDir / "text.bytes").string();

void MakeFiles() {
  std::filesystem::create_directories(kDir);
  std::string text(64 * 1024, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7919) % 26);
  engine::BundleWriter w("text.assetbundle");
  w.AddText("payload", text);
  std::string error;
  if (!w.WriteToFile(kBundle, error) || !engine::WriteAtomic(kPlain, text)) {
    std::fprintf(stderr, "cannot write the bench files: %s\n", error.c_str());
    std::exit(1);
  }
}

void BM_BundleOpenAndLoad(benchmark::State& state) {
  for (auto _ : state) {
    auto bundle = engine::AssetBundle::LoadFromFile(kBundle);
    auto text = bundle->LoadAsset<engine::TextAsset>("payload");
    benchmark::DoNotOptimize(text->bytes().data());
    bundle->Unload(true);
  }
  state.SetBytesProcessed(state.iterations() * 64 * 1024);
}
BENCHMARK(BM_BundleOpenAndLoad);

void BM_PlainFileRead(benchmark::State& state) {
  for (auto _ : state) {
    auto bytes = engine::ReadAllBytes(kPlain);
    benchmark::DoNotOptimize(bytes.value().data());
  }
  state.SetBytesProcessed(state.iterations() * 64 * 1024);
}
BENCHMARK(BM_PlainFileRead);

// Keeps the time per iteration of each run so the ratio can be printed at the end.
}  // namespace

int main(int argc, char** argv) {
  MakeFiles();
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (double r = reporter.Ratio("BM_BundleOpenAndLoad", "BM_PlainFileRead"))
    std::printf("bundle open + 64 KB load / plain file read: %.2fx\n", r);
  std::error_code ec;
  std::filesystem::remove_all(kDir, ec);
  benchmark::Shutdown();
  return 0;
}
