/*
 * Turns the object by one frame's share of the rate: 90 degrees per second over 0.02 seconds is
 * 1.8 degrees.
 */
#include "engine/effects/axis_rotator.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

void AxisRotator::Update() {
  GameObject* go = target ? target.get() : gameObject();
  go->transform()->Rotate(axis, degreesPerSecond * Time::deltaTime());
}

}  // namespace engine
