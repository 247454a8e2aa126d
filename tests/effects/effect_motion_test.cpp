// The small helpers of effect templates: line ends, rotation, path start, particle and frame playback,
// and the logging probe.
#include <gtest/gtest.h>

#include <cmath>

#include "effects/effect_motion.h"
#include "engine/assets/sprite.h"
#include "engine/effects/frame_animation.h"
#include "engine/effects/particle_system.h"
#include "tests/effects/effects_fixture.h"

namespace effectstest {
namespace {

using engine::Vector3;

class EffectHelpers : public RenderedScene {};

TEST_F(EffectHelpers, LightlineJoinsItsTwoEnds) {
  GameObject* go = GameObject::Create("beam");
  // Kept inactive until both ends are set, so that the component's first enabling finds them.
  go->SetActive(false);
  auto* line = go->AddComponent<engine::LineRenderer>();
  line->startWidth = line->endWidth = 0.1f;
  // The points are in the object's own space. The beam stands at the origin, so local and world
  // positions agree, and the ends at -1 and 1 fall on pixels 100 and 300.
  line->useWorldSpace = false;
  auto* l = go->AddComponent<Lightline>();
  l->a = GameObject::Create("a", go->transform());
  l->b = GameObject::Create("b", go->transform());
  l->a->transform()->set_localPosition({-1, 0, 0});
  l->b->transform()->set_localPosition({1, 0, 0});
  go->SetActive(true);
  Frames(1);
  EXPECT_EQ(l->line.get(), line) << "its own line renderer when none is set";
  EXPECT_EQ(line->GetPosition(0), Vector3(-1, 0, 0));
  EXPECT_EQ(line->GetPosition(1), Vector3(1, 0, 0));
  EXPECT_GT(Render().GetPixel(150, 150).r, 200) << "drawn between the ends";
  l->b->transform()->set_localPosition({1, 1, 0});
  Frames(1);
  EXPECT_EQ(line->GetPosition(1), Vector3(1, 1, 0));
  engine::FrameBuffer fb = Render();
  // The line now runs from (-1, 0) to (1, 1). At x = 0.5, pixel 250, its height is 0.75, which is
  // 75 pixels above 150; the old course at (250, 150) must be empty.
  EXPECT_GT(fb.GetPixel(250, 225).r, 200) << "follows the moved end";
  EXPECT_EQ(fb.GetPixel(250, 150).r, 0);
}

TEST_F(EffectHelpers, RotatTurnsItsObjectAboutItsForwardAxisOnGameTime) {
  GameObject* wheel = GameObject::Create("wheel");
  // The component sits on an object of its own, so the test also shows that it turns the object it
  // was given and not the one it is on.
  auto* r = GameObject::Create("driver")->AddComponent<rotat>();
  r->rotatspeed = 90;
  r->rotatingobject = wheel;
  Frames(60);
  // 60 frames of 1/60 s at 90 degrees per second make a quarter turn. One frame is 1.5 degrees, so
  // the tolerance of 2 allows for a frame more or less.
  EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 90, 2);
  // Time scale is global; the fixture's TearDown sets it back to 1 for the tests that follow.
  engine::Time::set_timeScale(0);
  Frames(30);
  EXPECT_NEAR(wheel->transform()->localEulerAngles().z, 90, 2) << "paused with the game";
}

TEST_F(EffectHelpers, EmitterStartsThePathOnEveryEnabling) {
  GameObject* platform = GameObject::Create("platform");
  auto* mover = platform->AddComponent<engine::WaypointPathMover>();
  mover->waypoints = {{0, 0, 0}, {10, 0, 0}};
  GameObject* go = GameObject::Create("emitter");
  go->SetActive(false);
  go->AddComponent<Emitter>()->SPM = mover;
  EXPECT_FALSE(mover->isMoving());
  go->SetActive(true);
  EXPECT_TRUE(mover->isMoving());
  // Stopped by hand first, so that the movement seen afterwards can only come from the second
  // enabling.
  mover->StopMoving();
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(mover->isMoving());
}

TEST_F(EffectHelpers, ParticleAndAnimationPlaysEverythingBelowItOnceOrLooping) {
  GameObject* root = GameObject::Create("fx");
  auto* pa = root->AddComponent<ParticleAndAnimation>();
  GameObject* hidden = GameObject::Create("hidden", root->transform());
  // One particle system and the frame animation lie below this inactive object, so a search
  // limited to active children would miss them and the checks would fail.
  hidden->SetActive(false);
  auto* ps = hidden->AddComponent<engine::ParticleSystem>();
  ps->playOnAwake = false;
  auto* shown = GameObject::Create("shown", root->transform())->AddComponent<engine::ParticleSystem>();
  shown->playOnAwake = false;
  // This system was added to an active object and may have begun to play before playOnAwake was
  // cleared. Stopping it makes sure that only the calls under test start it.
  shown->Stop();
  auto* frames = GameObject::Create("frames", hidden->transform())->AddComponent<engine::FrameAnimation>();
  frames->playOnEnable = false;
  auto tex = Tex(1, 1, {engine::Color::white()});
  frames->sprites = {engine::Sprite::Create(tex, {0, 0, 1, 1}, {0.5f, 0.5f}),
                     engine::Sprite::Create(tex, {0, 0, 1, 1}, {0.5f, 0.5f})};
  for (bool loop : {false, true}) {
    if (loop)
      pa->PlayLoop();
    else
      pa->PlayOnce();
    for (engine::ParticleSystem* p : {ps, shown}) {
      EXPECT_TRUE(p->isPlaying()) << loop;
      EXPECT_EQ(p->loop, loop);
    }
    EXPECT_TRUE(frames->isPlaying()) << loop;
    EXPECT_EQ(frames->loop, loop);
    // Everything is stopped again so that the looping round has to start each player itself rather
    // than find it still running.
    ps->Stop();
    shown->Stop();
    frames->Stop();
  }
}

TEST_F(EffectHelpers, LoggingProbeRunsOnceInItsFirstFrame) {
  GameObject* go = GameObject::Create("probe");
  auto* t = go->AddComponent<test>();
  Frames(1);
  EXPECT_FALSE(t->skip);
  EXPECT_NEAR(go->transform()->localPosition().y, -15, 1e-3);
  // Reading the same height after three more frames shows that the move is made once and not added
  // again in each frame.
  Frames(3);
  EXPECT_NEAR(go->transform()->localPosition().y, -15, 1e-3) << "only once";
}

}  // namespace
}  // namespace effectstest
