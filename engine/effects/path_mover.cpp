/*
 * Moves the object along its waypoints by spending a distance budget each update, so one long
 * frame can pass several waypoints without losing speed.
 */
#include "engine/effects/path_mover.h"

#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

void WaypointPathMover::StartMoving() {
  moving_ = !waypoints.empty();
  step_ = 1;
  // A lone waypoint only places the object; Advance then ends the move.
  target_ = waypoints.size() > 1 ? 1 : 0;
  if (moving_) transform()->set_localPosition(waypoints[0]);
}

void WaypointPathMover::Advance(float seconds) {
  if (!moving_ || speed <= 0 || seconds <= 0) return;
  const int n = static_cast<int>(waypoints.size());
  if (n < 2) {
    moving_ = false;
    return;
  }
  float budget = speed * seconds;
  Vector3 pos = transform()->localPosition();
  // Bounded: a path of coincident waypoints would otherwise spin here forever.
  for (int guard = 0; guard < 4 * n + 4 && budget > 0; ++guard) {
    Vector3 goal = waypoints[target_];
    float dist = Vector3::Distance(pos, goal);
    if (dist > budget) {
      // A budget of 2 with the goal 3 away covers two thirds of the gap.
      pos = pos + (goal - pos) * (budget / dist);
      break;
    }
    budget -= dist;
    pos = goal;
    int next = target_ + step_;
    if (next >= 0 && next < n) {
      target_ = next;
      continue;
    }
    if (endMode == PathEndMode::Stop) {
      moving_ = false;
      break;
    }
    if (endMode == PathEndMode::Loop) {
      // The jump back costs no budget, and index 1 exists because n is at least 2.
      pos = waypoints[0];
      target_ = 1;
    } else {
      // With three waypoints, reaching index 2 flips the step to -1 and heads for 1.
      step_ = -step_;
      target_ += step_;
    }
  }
  transform()->set_localPosition(pos);
}

void WaypointPathMover::Start() {
  if (moveOnStart) StartMoving();
}

void WaypointPathMover::Update() { Advance(Time::deltaTime()); }

}  // namespace engine
