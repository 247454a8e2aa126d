// Presenting a 1080 x 2160 frame in qvclient's window (the texture upload with the row flip, the
// scaled copy and the present) against the software renderer drawing the same frame of 100 images and
// 20 texts: the window should add a small fraction to every frame.
//
// SDL's dummy video driver by default, so it runs anywhere; SDL_VIDEODRIVER=x11 with DISPLAY set
// measures a real X server (Xvfb or a desktop) instead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/presenter.h"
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

constexpr int kW = 1080, kH = 2160;

void BuildScene() {
  GameObject* root = GameObject::Create("Canvas");
  root->AddComponent<Canvas>()->renderMode = RenderMode::ScreenSpaceOverlay;
  Canvas::ForceUpdateCanvases();
  for (int i = 0; i < 100; ++i) {
    GameObject* go = GameObject::Create("img", root->transform());
    Place(go, static_cast<float>((i % 10) * 100), static_cast<float>((i / 10) * 200), 160, 160);
    go->AddComponent<Image>()->set_color(Color(i / 100.0f, 0.5f, 1, 0.8f));
  }
  bench::AddTextLines(root->transform(), 20);
  Canvas::ForceUpdateCanvases();
}

void BM_DrawFrame(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  BuildScene();
  for (auto _ : state) {
    UIRuntime::RenderFrame(Frame());
    benchmark::DoNotOptimize(Frame().pixels().data());
  }
}
BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);

void BM_PresentFrame(benchmark::State& state) {
  ScopedHostSettings host(bench::PhoneScreen());
  Player player(std::make_unique<VirtualClock>());
  BuildScene();
  UIRuntime::RenderFrame(Frame());
  qvclient::EventLog events;
  qvclient::WindowOptions o;
  o.width = kW;
  o.height = kH;
  std::string error;
  auto window = qvclient::MakeWindowPresenter(events, o, error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) window->Frame();
}
BENCHMARK(BM_PresentFrame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", /*overwrite=*/0);
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/false);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (double r = reporter.Ratio("BM_PresentFrame", "BM_DrawFrame"))
    std::printf("presenting a %dx%d frame in the window (%s): %.3fx drawing it\n", kW, kH, std::getenv("SDL_VIDEODRIVER"),
                r);
  return 0;
}
