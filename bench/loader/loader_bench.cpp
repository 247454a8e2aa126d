// The bundle loader's hot paths against their plain baselines, measured in the same run:
//   SyncLoadAb of an open bundle whose closure is 20 dependencies, against 21 hash-map look-ups;
//   LoadGameObject of a template from an open bundle and instantiating what it hands over (it hands over
//   the cached template, the caller instantiates), against instantiating the template directly.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>

#include "assets/qv_assetbundle_load.h"
#include "bench/support/ratio_reporter.h"
#include "engine/assets/bundle_writer.h"
#include "engine/core/player.h"
#include "engine/core/scene.h"

namespace {

// With the top bundle itself the closure is 21 bundles, the number of look-ups in the hash-map
// baseline.
constexpr int kDependencies = 20;

std::string Dep(int i) { return "dep" + std::to_string(i) + ".assetbundle"; }

// Writes a small set of bundles to a temporary directory, points the loader at it and opens the
// top bundle, so that the timed loops meet bundles that have already been requested once.
struct World {
  World() {
    std::random_device rd;
    // The random suffix gives each process its own directory, so that runs side by side do not
    // overwrite or delete each other's bundles.
    dir = std::filesystem::temp_directory_path() / ("qv_loader_bench_" + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    StorageRoots roots;
    // The trailing slash is needed because file names are appended to this root as plain strings,
    // as for the manifest below.
    roots.dataRoot = dir.string() + "/";
    roots.packageRoot = roots.dataRoot;
    QvAssetbundleLoad::SetRootsOverride(roots);
    engine::ManifestBuilder manifest;
    std::vector<std::string> all;
    for (int i = 0; i < kDependencies; ++i) {
      manifest.AddBundle(Dep(i));
      all.push_back(Dep(i));
      Write(Dep(i), false);
    }
    // Naming all the dependencies here is what makes one request for the top bundle cover the full
    // closure.
    manifest.AddBundle("top.assetbundle", all);
    Write("top.assetbundle", true);
    std::string error;
    manifest.WriteManifestBundle(roots.dataRoot + "StreamingAssets", error);
    player = std::make_unique<engine::Player>(std::make_unique<engine::VirtualClock>());
    loader = engine::GameObject::Create("GameManager")->AddComponent<QvAssetbundleLoad>();
    // No frame is run between this call and SyncLoadAb, which therefore relies on what Initialize
    // has done by the time StartCoroutine returns.
    loader->StartCoroutine(loader->Initialize({}));
    loader->SyncLoadAb("top");
  }
  ~World() {
    // The player goes first, while the roots override and the files on disk still exist; the
    // directory is removed last.
    player.reset();
    QvAssetbundleLoad::SetRootsOverride(std::nullopt);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  void Write(const std::string& name, bool withTemplate) {
    engine::BundleWriter w(name);
    if (withTemplate)
      w.AddTemplate("Hero", {{"name", "Hero"}, {"children", {{{"name", "Arm"}}, {{"name", "Leg"}}}}});
    else
      w.AddText("readme", name);
    std::string error;
    w.WriteToFile((dir / name).string(), error);
  }

  std::filesystem::path dir;
  std::unique_ptr<engine::Player> player;
  QvAssetbundleLoad* loader = nullptr;
};

// Built on first use and shared by the benchmarks that need a loader, so repeated runs of a
// benchmark function do not write the bundles again. It is destroyed at program exit, after main
// returns.
World& TheWorld() {
  static World world;
  return world;
}

void BM_SyncLoadAbOpenClosure(benchmark::State& state) {
  World& w = TheWorld();
  for (auto _ : state) w.loader->SyncLoadAb("top.assetbundle");
  // One item is one request for the whole closure, not one bundle; the baseline likewise counts a
  // pass over its 21 names as one item.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SyncLoadAbOpenClosure);

void BM_HashMapLookups21(benchmark::State& state) {
  std::unordered_map<std::string, int> table;
  std::vector<std::string> names;
  for (int i = 0; i < kDependencies; ++i) names.push_back(Dep(i));
  names.push_back("top.assetbundle");
  for (auto& n : names) table[n] = 0;
  // The result of find is used without a check because every name was inserted just above.
  for (auto _ : state)
    for (auto& n : names) ++table.find(n)->second;
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HashMapLookups21);

void BM_LoadGameObjectOpenBundle(benchmark::State& state) {
  World& w = TheWorld();
  engine::GameObject* got = nullptr;
  for (auto _ : state) {
    // The callback stores the template in got, which is read on the next line, so the callback has
    // to run before LoadGameObject returns.
    w.loader->LoadGameObject("top", "Hero", [&](engine::GameObject* go) { got = go; });
    engine::GameObject* clone = engine::Instantiate(got);
    benchmark::DoNotOptimize(clone);
    // Destroying the clone at once keeps the scene from growing with the iteration count. The
    // baseline does the same, so this cost is in both times.
    engine::DestroyImmediate(clone);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoadGameObjectOpenBundle);

void BM_InstantiateTemplate(benchmark::State& state) {
  World& w = TheWorld();
  engine::GameObject* hero = nullptr;
  // The template is fetched once, outside the timed loop, leaving only the instantiate and destroy
  // pair to measure.
  w.loader->SyncLoadGameObject("top", "Hero", [&](engine::GameObject* go) { hero = go; });
  for (auto _ : state) {
    engine::GameObject* clone = engine::Instantiate(hero);
    benchmark::DoNotOptimize(clone);
    engine::DestroyImmediate(clone);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InstantiateTemplate);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A ratio of zero counts as false and prints nothing.
  if (double r = reporter.Ratio("BM_SyncLoadAbOpenClosure", "BM_HashMapLookups21"))
    std::printf("SyncLoadAb of 21 open bundles / 21 hash-map look-ups: %.2fx\n", r);
  if (double r = reporter.Ratio("BM_LoadGameObjectOpenBundle", "BM_InstantiateTemplate"))
    std::printf("LoadGameObject + Instantiate / Instantiate: %.2fx\n", r);
  benchmark::Shutdown();
  return 0;
}
