// RealTimeParticle: keeps its object's particle system playing on real time while the game is paused
// (time scale within 1e-6 of 0), stepping it by the real time since the previous frame. At any other
// time scale the system runs by itself and this leaves it alone. Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/effects/particle_system.h"

class RealTimeParticle : public engine::Behaviour {
 public:
  engine::Ref<engine::ParticleSystem> _particle;
  float _deltaTime = 0;
  float _timeAtLastFrame = 0;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
};
