// WaypointPathMover: moves its object along waypoints (local positions in its parent's space) at a
// constant speed, in a straight line between them, on scaled time. At the last waypoint it stops, starts
// over (Loop, jumping back to the first) or turns back (PingPong). StartMoving() restarts from the first
// waypoint; `moveOnStart` starts it when the component starts. Main thread only.
#pragma once
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/math/vector.h"

namespace engine {

enum class PathEndMode { Stop, Loop, PingPong };

class WaypointPathMover : public Behaviour {
 public:
  std::vector<Vector3> waypoints;
  float speed = 1;  // units per second
  PathEndMode endMode = PathEndMode::Stop;
  bool moveOnStart = false;

  void StartMoving();
  void StopMoving() { moving_ = false; }
  bool isMoving() const { return moving_; }
  // Index of the waypoint being approached.
  int targetIndex() const { return target_; }
  // Moves `seconds` worth of path; Update calls it with the frame's scaled delta.
  void Advance(float seconds);

 protected:
  void Start() override;
  void Update() override;

 private:
  bool moving_ = false;
  int target_ = 0;
  int step_ = 1;  // +1 forward, -1 on the way back of a ping-pong
};

}  // namespace engine
