// Delay: hides its object when it starts and shows it again after `delayTime` seconds of game time.
//
// At Start every object of the subtree gets its own active flag cleared; when the delay has passed
// (a timed call, delivered although the object is inactive) every one gets it set, so children that
// were inactive before become active too. Main thread only.
#pragma once
#include "engine/core/behaviour.h"

class Delay : public engine::Behaviour {
 public:
  float delayTime = 1.0f;

  void DelayFunc();

 protected:
  void Start() override;
};
