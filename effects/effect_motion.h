// Small helpers of effect templates.
//
// Lightline: a two-point line from `a` to `b` (their local positions) every frame.
// rotat: turns `rotatingobject` about its own forward axis by `rotatspeed` degrees a second.
// Emitter: starts its platform's path mover each time it is enabled.
// ParticleAndAnimation: PlayOnce / PlayLoop start every particle system and frame animation under
// its object, inactive ones included, once or looping (reached from templates and animation events).
// test: a timing probe of logging: in its first frame it logs 1500 steps, moving its object down by
// 0.01 each, between two readings of the universal time.
// Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/effects/line_renderer.h"
#include "engine/effects/path_mover.h"

namespace engine {
class GameObject;
}

class Lightline : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> a, b;
  engine::Ref<engine::LineRenderer> line;

 protected:
  void Awake() override;
  void Update() override;
};

class rotat : public engine::Behaviour {
 public:
  float rotatspeed = 0;  // degrees per second
  engine::Ref<engine::GameObject> rotatingobject;

 protected:
  void Update() override;
};

class Emitter : public engine::Behaviour {
 public:
  engine::Ref<engine::WaypointPathMover> SPM;

 protected:
  void OnEnable() override;
};

class ParticleAndAnimation : public engine::Behaviour {
 public:
  void PlayOnce();
  void PlayLoop();

 private:
  void PlayAll(bool loop);
};

class test : public engine::Behaviour {
 public:
  bool skip = true;

 protected:
  void Update() override;
};
