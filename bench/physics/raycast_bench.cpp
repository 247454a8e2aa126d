// One ray cast against 10,000 box colliders: testing every collider in turn, through the bounding-volume
// tree, after a move (the cache brought up to date) and after an added collider (the cache rebuilt),
// each against a plain loop of the same ray-box tests over boxes already in their local form.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "engine/core/clock.h"
#include "engine/core/game_object.h"
#include "engine/core/player.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

namespace {

using namespace engine;

constexpr int kSide = 100;  // kSide x kSide boxes

// A grid of turned unit boxes at staggered depths, and a ray across it that passes near many of them.
struct Scene {
  Player player{std::make_unique<VirtualClock>(0.02)};
  std::vector<GameObject*> boxes;
  Ray ray{Vector3(-5, -3, -20), Vector3(2 * kSide, 2 * kSide - 1, 40)};

  Scene() {
    for (int i = 0; i < kSide * kSide; ++i) {
      GameObject* go = GameObject::Create("box" + std::to_string(i));
      go->transform()->set_position({2.0f * (i % kSide), 2.0f * (i / kSide), static_cast<float>((i * 7) % 11)});
      go->transform()->set_rotation(Quaternion::Euler({0, 0, static_cast<float>((i * 13) % 90)}));
      go->AddComponent<BoxCollider>()->set_size({1, 1, 1});
      boxes.push_back(go);
    }
  }
};

Scene& TheScene() {
  static Scene s;
  return s;
}

void CastWithTreeFrom(benchmark::State& state, int minColliders) {
  Scene& s = TheScene();
  Physics::set_broadPhaseMinColliders(minColliders);
  RaycastHit hit;
  Physics::Raycast(s.ray, hit);  // builds the cache outside the timing
  for (auto _ : state) {
    bool found = Physics::Raycast(s.ray, hit);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(hit.distance);
  }
}

void BM_RaycastEachCollider(benchmark::State& state) { CastWithTreeFrom(state, 1 << 30); }
BENCHMARK(BM_RaycastEachCollider)->Unit(benchmark::kMicrosecond);

void BM_RaycastTree(benchmark::State& state) { CastWithTreeFrom(state, 0); }
BENCHMARK(BM_RaycastTree)->Unit(benchmark::kMicrosecond);

// A transform moved before every cast: the moved shape is recomputed and the tree refitted.
void BM_RaycastAfterAMove(benchmark::State& state) {
  Scene& s = TheScene();
  Physics::set_broadPhaseMinColliders(0);
  Transform* moved = s.boxes[0]->transform();
  Vector3 home = moved->position();
  RaycastHit hit;
  float wobble = 0;
  for (auto _ : state) {
    wobble = wobble == 0 ? 0.01f : 0;
    moved->set_position(home + Vector3(wobble, 0, 0));
    bool found = Physics::Raycast(s.ray, hit);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_RaycastAfterAMove)->Unit(benchmark::kMicrosecond);

// A collider switched off and on again before every cast: the cache and the tree are rebuilt.
void BM_RaycastAfterAnAdd(benchmark::State& state) {
  Scene& s = TheScene();
  Physics::set_broadPhaseMinColliders(0);
  auto* toggled = s.boxes[0]->GetComponent<BoxCollider>();
  RaycastHit hit;
  for (auto _ : state) {
    toggled->set_enabled(false);
    toggled->set_enabled(true);
    bool found = Physics::Raycast(s.ray, hit);
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_RaycastAfterAnAdd)->Unit(benchmark::kMicrosecond);

// The same exact test, in the same local space, with the boxes' inverse matrices worked out beforehand.
struct LocalBox {
  Matrix4x4 worldToLocal;
  Vector3 lo, hi;
};

bool RayBox(const LocalBox& b, const Ray& ray, float maxDistance, float& t) {
  Vector3 o = b.worldToLocal.MultiplyPoint3x4(ray.origin), d = b.worldToLocal.MultiplyVector(ray.direction);
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  const float lo[3] = {b.lo.x, b.lo.y, b.lo.z}, hi[3] = {b.hi.x, b.hi.y, b.hi.z};
  float enter = -Mathf::Infinity, exit = Mathf::Infinity;
  for (int i = 0; i < 3; ++i) {
    if (ds[i] == 0) {
      if (os[i] < lo[i] || os[i] > hi[i]) return false;
      continue;
    }
    float inv = 1.0f / ds[i];
    float t0 = (lo[i] - os[i]) * inv, t1 = (hi[i] - os[i]) * inv;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit) return false;
  }
  if (enter < 0 || enter > maxDistance) return false;
  t = enter;
  return true;
}

void BM_PlainRayBoxLoop(benchmark::State& state) {
  Scene& s = TheScene();
  std::vector<LocalBox> boxes;
  for (GameObject* go : s.boxes) {
    auto* c = go->GetComponent<BoxCollider>();
    Vector3 half = c->size() * 0.5f;
    boxes.push_back({go->transform()->worldToLocalMatrix(), c->center() - half, c->center() + half});
  }
  for (auto _ : state) {
    float best = Mathf::Infinity, t;
    int found = -1;
    for (int i = 0; i < static_cast<int>(boxes.size()); ++i)
      if (RayBox(boxes[i], s.ray, best, t) && t < best) best = t, found = i;
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(best);
  }
}
BENCHMARK(BM_PlainRayBoxLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  qvbench::RatioReporter reporter(/*cpuTime=*/true);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  const int n = kSide * kSide;
  if (double r = reporter.Ratio("BM_RaycastEachCollider", "BM_PlainRayBoxLoop"))
    std::printf("one ray cast against %d colliders, each tested: %.2fx a plain loop of the same ray-box tests\n", n, r);
  if (double r = reporter.Ratio("BM_RaycastTree", "BM_PlainRayBoxLoop"))
    std::printf("one ray cast against %d colliders through the tree: %.3fx the plain loop\n", n, r);
  if (double r = reporter.Ratio("BM_RaycastAfterAMove", "BM_PlainRayBoxLoop"))
    std::printf(
        "the first ray cast after a transform moved (its shape redone, the tree refitted): %.2fx the plain loop\n", r);
  if (double r = reporter.Ratio("BM_RaycastAfterAnAdd", "BM_PlainRayBoxLoop"))
    std::printf("the first ray cast after a collider was added (cache and tree rebuilt): %.1fx the plain loop\n", r);
  return 0;
}
