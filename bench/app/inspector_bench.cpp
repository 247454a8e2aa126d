// What qvclient --inspect costs a frame: a drawn 1080 x 2160 frame of a UI of 500 images and 20 texts
// (the frame loop and the drawing, as a window shows every frame) without the inspector, with the
// inspector serving and no page open (the frame end's check only), and one snapshot of that scene (what
// the frame end builds at most four times a second while a page polls, about once a second for one
// page) against its serialisation, which a server thread does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/event_log.h"
#include "app/inspector.h"
#include "bench/support/ratio_reporter.h"
#include "bench/support/ui_scene.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/platform/host_settings.h"
#include "engine/render/frame_buffer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_runtime.h"

namespace {

using namespace engine;
using bench::Place;

constexpr int kW = 1080;  // the phone screen's width

// Five panels of 100 small images each and 20 lines of rich text: a busy game screen's object count.
void BuildScene() {
  GameObject* root = GameObject::Create("Canvas");
  root->AddComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
  Canvas::ForceUpdateCanvases();
  for (int p = 0; p < 5; ++p) {
    GameObject* panel = GameObject::Create("Panel" + std::to_string(p), root->transform());
    Place(panel, 0, static_cast<float>(p * 400), kW, 400);
    for (int i = 0; i < 100; ++i) {
      GameObject* go = GameObject::Create("img" + std::to_string(i), panel->transform());
      Place(go, static_cast<float>((i % 20) * 54), static_cast<float>((i / 20) * 80), 50, 50);
      go->AddComponent<Image>()->set_color(Color(i / 100.0f, 0.5f, 1, 0.8f));
    }
  }
  bench::AddTextLines(root->transform(), 20);
  Canvas::ForceUpdateCanvases();
}

void Frame(Player& player) {
  player.RunFrame();
  UIRuntime::RenderFrame(engine::Frame());
  benchmark::DoNotOptimize(engine::Frame().pixels().data());
}

void BM_Frame(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  BuildScene();
  for (auto _ : state) Frame(player);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMillisecond);

void BM_FrameInspectorNoPage(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  BuildScene();
  qvclient::EventLog events;
  qvclient::Inspector inspector(events);
  std::string error;
  if (!inspector.Start({}, error)) return state.SkipWithError(error.c_str());
  for (auto _ : state) {
    Frame(player);
    inspector.AfterFrame();
  }
}
BENCHMARK(BM_FrameInspectorNoPage)->Unit(benchmark::kMillisecond);

// The frame end's part alone with no page open, without the frame around it (whose noise hides it).
void BM_AfterFrameNoPage(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  BuildScene();
  qvclient::EventLog events;
  qvclient::Inspector inspector(events);
  std::string error;
  if (!inspector.Start({}, error)) return state.SkipWithError(error.c_str());
  for (auto _ : state) inspector.AfterFrame();
}
BENCHMARK(BM_AfterFrameNoPage);

// The main thread's part: the snapshot built (the old one is freed by a server thread).
void BM_SnapshotBuild(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  BuildScene();
  Frame(player);
  for (auto _ : state) {
    auto snap = qvclient::Inspector::BuildSnapshot();
    state.PauseTiming();
    snap = nullptr;
    state.ResumeTiming();
  }
}
BENCHMARK(BM_SnapshotBuild)->Unit(benchmark::kMillisecond);

// A server thread's part: the snapshot as JSON text.
void BM_SnapshotServe(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  BuildScene();
  Frame(player);
  const auto snap = qvclient::Inspector::BuildSnapshot();
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = snap.dump().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SnapshotServe)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/false);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (double r = reporter.Ratio("BM_FrameInspectorNoPage", "BM_Frame"))
    std::printf("a frame with the inspector serving, no page open: %.3fx a frame without it\n", r);
  if (double r = reporter.Ratio("BM_AfterFrameNoPage", "BM_Frame"))
    std::printf("the inspector's frame end with no page open: %.6fx a frame\n", r);
  if (double r = reporter.Ratio("BM_SnapshotBuild", "BM_Frame"))
    std::printf(
        "one snapshot built on the main thread: %.3fx a frame; a page polling once a second at 60 fps: "
        "%.4fx a frame on average\n",
        r, r / 60);
  if (double r = reporter.Ratio("BM_SnapshotServe", "BM_Frame"))
    std::printf("the snapshot as JSON text, on a server thread: %.3fx a frame\n", r);
  return 0;
}
