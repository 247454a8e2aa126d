/*
 * Measures real time between frames itself and hands that step to the particle system when game
 * time stands still.
 */
#include "effects/real_time_particle.h"

#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/time.h"

void RealTimeParticle::Awake() { _particle = GetComponent<engine::ParticleSystem>(); }

void RealTimeParticle::Start() { _timeAtLastFrame = engine::Time::realtimeSinceStartup(); }

void RealTimeParticle::Update() {
  const float now = engine::Time::realtimeSinceStartup();
  _deltaTime = now - _timeAtLastFrame;
  _timeAtLastFrame = now;
  // The clock is read before this return, so the first paused step covers one frame, not the whole
  // unpaused stretch.
  if (std::fabs(engine::Time::timeScale()) >= 1e-6f || !_particle) return;
  _particle->Simulate(_deltaTime, false, false);
  _particle->Play(false);
}
