// One frame of 10,000 live particles: simulated by one 1/60 s step, collected as quads and drawn
// through an orthographic camera into a 1080 x 2160 frame, additive; and each half alone. Prints the
// whole frame's time and its cost per particle after the Google Benchmark table.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/material.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/core/transform.h"
#include "engine/effects/particle_system.h"
#include "engine/effects/particle_system_renderer.h"
#include "engine/platform/host_settings.h"
#include "engine/render/camera.h"
#include "engine/render/frame_buffer.h"
#include "engine/render/scene_renderers.h"

namespace {

using namespace engine;

constexpr int kParticles = 10000;
constexpr int kW = 1080, kH = 2160;
constexpr float kStep = 1.0f / 60;

// A camera over the frame (10 pixels a unit) and a system holding kParticles live ones that never die
// during a run, spread by a sphere of 50 units, 8 pixels each.
struct Scene {
  Scene() : host(Settings()), player(std::make_unique<VirtualClock>(kStep)), fb(kW, kH) {
    GameObject* cam = GameObject::Create("Cam");
    cam->transform()->set_position({0, 0, -10});
    camera = cam->AddComponent<Camera>();
    camera->orthographic = true;
    camera->orthographicSize = kH / 20.0f;
    GameObject* go = GameObject::Create("Fx");
    ps = go->AddComponent<ParticleSystem>();
    renderer = go->AddComponent<ParticleSystemRenderer>();
    renderer->renderMode = ParticleRenderMode::Flat;
    renderer->set_sharedMaterial(std::make_shared<Material>("Particles/Additive"));
    ps->Stop(true, true);
    ps->maxParticles = kParticles;
    ps->rateOverTime = 0;
    ps->shape = ParticleShape::Sphere;
    ps->radius = 50;
    ps->startSpeed = MinMaxCurve(0.5f, 2);
    ps->startLifetime = 1e9f;
    ps->startSize = 0.8f;
    ps->startColor = {1, 0.6f, 0.2f, 0.5f};
    ps->colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}};
    ps->Simulate(0);
    ps->Emit(kParticles);
    fb.Clear({0, 0, 0, 255});
  }
  static HostSettings Settings() {
    HostSettings h = HostSettings::FromMachine();
    h.screenWidth = kW;
    h.screenHeight = kH;
    return h;
  }
  ScopedHostSettings host;
  Player player;
  FrameBuffer fb;
  Camera* camera = nullptr;
  ParticleSystem* ps = nullptr;
  ParticleSystemRenderer* renderer = nullptr;
};

void BM_ParticlesSimulateAndDraw(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    s.ps->Simulate(kStep, false, false);
    DrawRenderer(s.fb, *s.renderer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticlesSimulateAndDraw)->Unit(benchmark::kMillisecond);

void BM_ParticlesSimulateOnly(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    s.ps->Simulate(kStep, false, false);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticlesSimulateOnly)->Unit(benchmark::kMillisecond);

void BM_ParticlesDrawOnly(benchmark::State& state) {
  Scene s;
  for (auto _ : state) {
    DrawRenderer(s.fb, *s.renderer);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kParticles);
}
BENCHMARK(BM_ParticlesDrawOnly)->Unit(benchmark::kMillisecond);

// The console table plus each benchmark's CPU time per iteration, in nanoseconds.
class TimeReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration && !r.error_occurred)
        ns_[r.run_name.function_name] = r.GetAdjustedCPUTime() * 1e6;  // reported in milliseconds
    ConsoleReporter::ReportRuns(runs);
  }
  double Nanoseconds(const std::string& name) const {
    auto it = ns_.find(name);
    return it == ns_.end() ? 0 : it->second;
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TimeReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (const char* name : {"BM_ParticlesSimulateAndDraw", "BM_ParticlesSimulateOnly", "BM_ParticlesDrawOnly"}) {
    if (double ns = reporter.Nanoseconds(name))
      std::printf("%s, %d particles: %.3f ms a frame, %.1f ns a particle\n", name, kParticles, ns / 1e6,
                  ns / kParticles);
  }
  return 0;
}
