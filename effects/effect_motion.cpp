/*
 * Holds small independent behaviours that the engine drives through Awake, OnEnable and Update,
 * plus two play calls meant for outside callers. They share no state with each other. The line,
 * the rotation and the emitter do nothing while a reference they need is unset.
 */
#include "effects/effect_motion.h"

#include <chrono>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/effects/frame_animation.h"
#include "engine/effects/particle_system.h"
#include "shell/base/my_debugger.h"

void Lightline::Awake() {
  // A line assigned beforehand is kept; the lookup on the same object only fills an empty
  // reference.
  if (!line) line = GetComponent<engine::LineRenderer>();
}

void Lightline::Update() {
  if (!line || !a || !b) return;
  // Points 0 and 1 must exist before they are set; a line that already has more keeps its extra
  // points.
  if (line->positionCount() < 2) line->set_positionCount(2);
  line->SetPosition(0, a->transform()->localPosition());
  line->SetPosition(1, b->transform()->localPosition());
}

void rotat::Update() {
  if (!rotatingobject) return;
  // Scaling by the frame time makes the speed independent of the frame rate: 90 degrees a second
  // over a 0.02 s frame turns 1.8 degrees.
  rotatingobject->transform()->Rotate(engine::Vector3::forward(), rotatspeed * engine::Time::deltaTime());
}

void Emitter::OnEnable() {
  if (SPM) SPM->StartMoving();
}

void ParticleAndAnimation::PlayOnce() { PlayAll(false); }
void ParticleAndAnimation::PlayLoop() { PlayAll(true); }

void ParticleAndAnimation::PlayAll(bool loop) {
  engine::GameObject* go = gameObject();
  for (engine::ParticleSystem* ps : go->GetComponentsInChildren<engine::ParticleSystem>(true)) {
    ps->loop = loop;
    ps->Play(false);
  }
  for (engine::FrameAnimation* fa : go->GetComponentsInChildren<engine::FrameAnimation>(true)) {
    fa->loop = loop;
    fa->Play();
  }
}

namespace {
std::string UniversalNow() {
  const auto us = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return std::to_string(us.count());
}
}  // namespace

void test::Update() {
  if (!skip) return;
  // Cleared first, so the probe runs once for each time skip is set.
  skip = false;
  MyDebugger::Log(UniversalNow());
  engine::Transform* t = transform();
  for (int i = 0; i < 1500; ++i) {
    MyDebugger::Log("i:{0}", i);
    t->set_localPosition(t->localPosition() - engine::Vector3(0, 0.01f, 0));
  }
  MyDebugger::Log(UniversalNow());
}
