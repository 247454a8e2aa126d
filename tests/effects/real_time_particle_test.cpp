// RealTimeParticle: particles that keep playing on real time while the game is paused, and only then.
#include <gtest/gtest.h>

#include "effects/real_time_particle.h"
#include "engine/effects/particle_system.h"
#include "engine/effects/particle_system_renderer.h"
#include "tests/effects/effects_fixture.h"

namespace effectstest {
namespace {

class RealTimeParticles : public RenderedScene {
 protected:
  // A seeded system emitting 30 a second, moving right at 1 unit a second from the origin.
  engine::ParticleSystem* System(bool realTime, float x = 0) {
    GameObject* go = GameObject::Create("ps");
    go->SetActive(false);
    go->transform()->set_position({x, 0, 0});
    auto* ps = go->AddComponent<engine::ParticleSystem>();
    ps->shape = engine::ParticleShape::Point;
    ps->startSpeed = 0;
    ps->velocityOverLifetime = {1, 0, 0};
    ps->rateOverTime = 30;
    ps->startLifetime = 10;
    ps->startSize = 0.1f;
    ps->simulationSpace = engine::ParticleSimulationSpace::World;
    go->AddComponent<engine::ParticleSystemRenderer>();
    if (realTime) go->AddComponent<RealTimeParticle>();
    go->SetActive(true);
    return ps;
  }
};

TEST_F(RealTimeParticles, AtTimeScaleZeroTheyRunAsTheGameWouldAtFullSpeed) {
  // Reference: the same system on a running game.
  engine::ParticleSystem* reference = System(false);
  Frames(61);
  const int refCount = reference->particleCount();
  const float refLead = reference->particles().front().position.x;
  ASSERT_GT(refCount, 20);
  engine::DestroyImmediate(reference->gameObject());

  engine::Time::set_timeScale(0);
  engine::ParticleSystem* plain = System(false, -1);
  engine::ParticleSystem* real = System(true);
  engine::FrameBuffer before = Render();
  Frames(61);
  EXPECT_EQ(plain->particleCount(), 0) << "a plain system waits for the game";
  EXPECT_TRUE(real->isPlaying());
  EXPECT_NEAR(real->particleCount(), refCount, 2);
  ASSERT_GT(real->particleCount(), 0);
  EXPECT_NEAR(real->particles().front().position.x, refLead, 0.05f) << "moved by a second of real time";
  // The first particle is now about a unit right of the emitter: drawn there, not before.
  const int px = 200 + static_cast<int>(refLead * 100);
  EXPECT_EQ(before.GetPixel(px, 150), (engine::Color32{0, 0, 0, 255}));
  EXPECT_GT(Render().GetPixel(px, 150).r, 100);
}

TEST_F(RealTimeParticles, AtAnyOtherScaleTheSystemIsLeftAlone) {
  for (float scale : {1.0f, 0.5f}) {
    engine::Time::set_timeScale(scale);
    engine::ParticleSystem* plain = System(false);
    engine::ParticleSystem* real = System(true);
    Frames(30);
    ASSERT_EQ(real->particleCount(), plain->particleCount()) << scale;
    for (int i = 0; i < real->particleCount(); ++i)
      EXPECT_EQ(real->particles()[i].position, plain->particles()[i].position) << scale << " #" << i;
    engine::DestroyImmediate(plain->gameObject());
    engine::DestroyImmediate(real->gameObject());
  }
}

}  // namespace
}  // namespace effectstest
