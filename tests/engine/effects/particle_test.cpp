// Particle simulation: the same seed gives the same particles, emission counts by rate, bursts and
// limits, lifetimes, colour and size over life, stepping at time scale 0, world versus local space.
#include <gtest/gtest.h>

#include <vector>

#include "engine/assets/template.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/effects/particle_system.h"
#include "engine/effects/particle_system_renderer.h"
#include "tests/engine/effects/effects_scene.h"

namespace engine {
namespace {

using effectstest::EffectsScene;

// Each test starts from a system that is not running and then changes only the settings it checks.
// Random speed and lifetime are the starting point, so tests that count or measure particles
// replace them with constants.
class Particles : public EffectsScene {
 protected:
  // A stopped system with random start values, so the seed matters.
  ParticleSystem* Make(const char* name = "Ps") {
    GameObject* go = GameObject::Create(name);
    auto* ps = go->AddComponent<ParticleSystem>();
    // A new system may already be playing, so it is stopped before its settings change.
    ps->Stop(true, true);
    ps->startSpeed = MinMaxCurve(1, 3);
    ps->startLifetime = MinMaxCurve(1, 2);
    ps->rateOverTime = 20;
    return ps;
  }
};

// Copies the positions out, because the next Simulate changes the particles they come from.
std::vector<Vector3> Positions(const ParticleSystem& ps) {
  std::vector<Vector3> out;
  for (const Particle& p : ps.particles()) out.push_back(p.position);
  return out;
}

TEST_F(Particles, SameSeedSamePositionsAndAnotherSeedDiffers) {
  ParticleSystem* ps = Make();
  ps->randomSeed = 7;
  ps->Simulate(1.0f);
  std::vector<Vector3> first = Positions(*ps);
  // Makes sure there is something to compare: rate 20 for 1 s with lifetimes of at least 1 s gives
  // about 20 particles.
  ASSERT_GT(first.size(), 5u);
  // Without further arguments Simulate starts over from the seed, so the same second is replayed
  // and the positions must match exactly, with no tolerance.
  ps->Simulate(1.0f);  // restarts: reseeded
  std::vector<Vector3> again = Positions(*ps);
  ASSERT_EQ(again.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again[i], first[i]) << i;
  ps->randomSeed = 8;
  ps->Simulate(1.0f);
  EXPECT_NE(Positions(*ps)[0], first[0]);
}

TEST_F(Particles, EmissionCountsFollowRateBurstsLifetimeAndTheLimit) {
  struct Case {
    const char* what;
    float rate, lifetime, seconds;
    std::vector<ParticleBurst> bursts;
    int maxParticles;
    int count;
    int slack = 0;  // particles at the edge of their life may or may not be counted
  };
  // With rate 20 and lifetime 0.5 s about 20 * 0.5 = 10 particles are alive at once, however long
  // it runs. The two bursts add up to 5 + 3 = 8. In the last row the burst of 50 alone is over the
  // limit, so the count stays at 30.
  const Case cases[] = {
      {"rate alone", 20, 10, 1.0f, {}, 1000, 20},
      {"lifetime caps the live ones", 20, 0.5f, 2.0f, {}, 1000, 10, 1},
      {"bursts at 0 and 0.5", 0, 10, 1.0f, {{0, 5}, {0.5f, 3}}, 1000, 8},
      {"a burst not reached yet", 0, 10, 0.4f, {{0.5f, 3}}, 1000, 0},
      {"max particles", 100, 10, 1.0f, {{0, 50}}, 30, 30},
  };
  for (const Case& c : cases) {
    ParticleSystem* ps = Make(c.what);
    ps->rateOverTime = c.rate;
    ps->startLifetime = c.lifetime;
    ps->bursts = c.bursts;
    ps->maxParticles = c.maxParticles;
    ps->Simulate(c.seconds);
    // The slack is 0 unless a row sets it, which makes the comparison exact for those rows.
    EXPECT_NEAR(ps->particleCount(), c.count, c.slack) << c.what;
  }
}

TEST_F(Particles, NonLoopingSystemStopsAfterItsDurationAndLastParticle) {
  ParticleSystem* ps = Make();
  ps->loop = false;
  ps->duration = 1;
  ps->startLifetime = 0.5f;
  ps->Play();
  Seconds(1.0);
  // Emission ends at 1 s, but particles born shortly before live for another 0.5 s, and the system
  // counts as playing until they are gone.
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  // At 1.75 s in total even a particle born at the very end of the duration, gone by 1.5 s, has
  // died.
  Seconds(0.75);
  EXPECT_EQ(ps->particleCount(), 0);
  EXPECT_TRUE(ps->isStopped());
}

TEST_F(Particles, LoopingSystemKeepsEmittingAndRepeatsBursts) {
  ParticleSystem* ps = Make();
  ps->duration = 1;
  ps->rateOverTime = 0;
  ps->startLifetime = 10;
  ps->bursts = {{0, 4}};
  ps->Simulate(2.5f);
  // Cycles begin at 0, 1 and 2 s, so the burst of 4 fires three times. The lifetime of 10 s keeps
  // all 12 alive.
  EXPECT_EQ(ps->particleCount(), 12);
}

TEST_F(Particles, ColourAndSizeOverLifetime) {
  ParticleSystem* ps = Make();
  ps->rateOverTime = 0;
  ps->startLifetime = 2;
  ps->startColor = {1, 0.5f, 1, 1};
  ps->startSize = 4;
  ps->colorOverLifetime.keys = {{0, {1, 1, 1, 1}}, {1, {0, 1, 1, 0}}};
  ps->sizeOverLifetime.keys = {{0, 1}, {1, 0}};
  // Restarts with no time passed, leaving an empty system. The later call passes false as its last
  // argument so that it continues from there and keeps the emitted particle.
  ps->Simulate(0);
  ps->Emit(1);
  ps->Simulate(0.5f, true, false);  // a quarter of its life
  ASSERT_EQ(ps->particleCount(), 1);
  const Particle& p = ps->particles()[0];
  // At a quarter of the life both curves stand at 0.75: red is 1 * 0.75, alpha is 1 * 0.75 and the
  // size is 4 * 0.75 = 3. Green keeps the start value of 0.5, as its gradient stays at 1.
  EXPECT_NEAR(p.color.r, 0.75f, 1e-4);
  EXPECT_NEAR(p.color.g, 0.5f, 1e-4) << "the start colour multiplies";
  EXPECT_NEAR(p.color.a, 0.75f, 1e-4);
  EXPECT_NEAR(p.size, 3, 1e-4);
}

TEST_F(Particles, UpdateFollowsGameTimeWhileSimulateStepsAtTimeScaleZero) {
  ParticleSystem* ps = Make();
  ps->startLifetime = 10;
  ps->Play();
  Seconds(0.5);
  const int n = ps->particleCount();
  // 20 a second for 0.5 s, and none die within the test because the lifetime is 10 s.
  EXPECT_EQ(n, 10);
  Time::set_timeScale(0);
  Seconds(1);
  EXPECT_EQ(ps->particleCount(), n) << "no game time, no emission";
  // Simulate brings its own time step, so it emits 0.5 * 20 = 10 more at time scale 0 and leaves
  // the system paused.
  ps->Simulate(0.5f, true, false);
  EXPECT_EQ(ps->particleCount(), n + 10);
  EXPECT_TRUE(ps->isPaused());
  ps->Play();
  EXPECT_EQ(ps->particleCount(), n + 10) << "Play after Simulate resumes, not restarts";
  // With unscaled time the normal update emits again although the time scale is still 0.
  ps->useUnscaledTime = true;
  Seconds(0.5);
  EXPECT_EQ(ps->particleCount(), n + 20);
  Time::set_timeScale(1);
}

TEST_F(Particles, GravityPullsDownAndWorldSpaceStaysBehindAMovingObject) {
  ParticleSystem* ps = Make();
  ps->rateOverTime = 0;
  ps->shape = ParticleShape::Box;
  // A box of no size starts the particle exactly at the emitter, and with no start speed gravity
  // is the only thing that moves it.
  ps->boxSize = {0, 0, 0};
  ps->startSpeed = 0;
  ps->startLifetime = 10;
  ps->gravityModifier = 1;
  ps->Simulate(0);
  ps->Emit(1);
  ps->Simulate(1, true, false);
  EXPECT_NEAR(ps->particles()[0].velocity.y, -9.81f, 1e-3);
  // The exact fall after 1 s is 9.81 / 2 = 4.905. The looser bound allows for the error of adding
  // it up in steps.
  EXPECT_LT(ps->particles()[0].position.y, -4.5f);

  for (auto space : {ParticleSimulationSpace::Local, ParticleSimulationSpace::World}) {
    ParticleSystem* m = Make("mover");
    m->rateOverTime = 0;
    m->shape = ParticleShape::Box;
    m->boxSize = {0, 0, 0};
    m->startSpeed = 0;
    m->startLifetime = 10;
    m->simulationSpace = space;
    m->transform()->set_position({5, 0, 0});
    m->Simulate(0);
    m->Emit(1);
    // The object moves after the particle is born. In world space the particle keeps x = 5, where
    // it started; in local space it stays at 0 from the object and so travels along with it.
    m->transform()->set_position({9, 0, 0});
    m->Simulate(0.1f, true, false);
    float expectX = space == ParticleSimulationSpace::World ? 5 : 0;  // stored in its space
    EXPECT_FLOAT_EQ(m->particles()[0].position.x, expectX);
  }
}

TEST_F(Particles, TemplateSetsCurvesBurstsAndTheRenderer) {
  std::string error;
  auto tmpl = BuildTemplate(R"({"name": "Burst", "components": [
    {"type": "engine.ParticleSystem", "fields": {"loop": false, "duration": 1, "rateOverTime": 0, "randomSeed": 3,
      "startLifetime": {"mode": "TwoConstants", "constantMin": 1, "constantMax": 2},
      "bursts": [{"time": 0, "count": 12}], "shape": "Sphere",
      "colorOverLifetime": {"keys": [{"time": 0, "color": [1, 1, 1, 1]}, {"time": 1, "color": [1, 1, 1, 0]}]}}},
    {"type": "engine.ParticleSystemRenderer", "fields": {"renderMode": "Flat", "sortingOrder": 4}}]})",
                            nullptr, error);
  ASSERT_TRUE(tmpl) << error;
  GameObject* go = Instantiate(tmpl.get());
  auto* ps = go->GetComponent<ParticleSystem>();
  ASSERT_TRUE(ps && go->GetComponent<ParticleSystemRenderer>());
  EXPECT_TRUE(ps->isPlaying()) << "plays on awake";
  EXPECT_EQ(go->GetComponent<ParticleSystemRenderer>()->renderMode, ParticleRenderMode::Flat);
  EXPECT_EQ(go->GetComponent<ParticleSystemRenderer>()->sortingOrder, 4);
  // A single step is enough for the burst at time 0, and rate 0 adds nothing to its 12 particles.
  Seconds(0.125);
  EXPECT_EQ(ps->particleCount(), 12);
  for (const Particle& p : ps->particles()) {
    EXPECT_GE(p.lifetime, 1);
    EXPECT_LE(p.lifetime, 2);
  }
  // 2.625 s have now passed, beyond both the 1 s duration and the longest lifetime of 2 s, so the
  // system has stopped by itself.
  Seconds(2.5);
  EXPECT_TRUE(ps->isStopped());
}

}  // namespace
}  // namespace engine
