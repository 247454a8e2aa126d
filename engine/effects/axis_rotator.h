// AxisRotator: turns its object (or `target`) about one of the object's own axes at a steady rate, on
// scaled time; Transform::Rotate(axis, angle) is the underlying step. Main thread only.
#pragma once
#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/math/vector.h"

namespace engine {

class GameObject;

class AxisRotator : public Behaviour {
 public:
  Vector3 axis = Vector3::forward();  // in the rotated object's own space
  float degreesPerSecond = 90;
  Ref<GameObject> target;  // none: this object

 protected:
  void Update() override;
};

}  // namespace engine
