// The waypoint path mover (stop, loop, ping-pong, start by name) and rotation about a local axis.
#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/reflect.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/effects/axis_rotator.h"
#include "engine/effects/path_mover.h"
#include "tests/engine/effects/effects_scene.h"

namespace engine {
namespace {

using effectstest::EffectsScene;

TEST_F(EffectsScene, PathMoverPositionsAlongTheWaypoints) {
  struct Case {
    PathEndMode mode;
    double seconds;
    Vector3 at;
    bool moving;
  };
  // Waypoints (0,0) (4,0) (4,2) at 4 units per second: the corner at 1 s, the end at 1.5 s.
  const Case cases[] = {
      {PathEndMode::Stop, 0.5, {2, 0, 0}, true},      {PathEndMode::Stop, 1.25, {4, 1, 0}, true},
      {PathEndMode::Stop, 3, {4, 2, 0}, false},       {PathEndMode::Loop, 1.75, {1, 0, 0}, true},
      {PathEndMode::PingPong, 1.75, {4, 1, 0}, true}, {PathEndMode::PingPong, 2.5, {2, 0, 0}, true},
  };
  for (const Case& c : cases) {
    GameObject* go = GameObject::Create("mover");
    auto* m = go->AddComponent<WaypointPathMover>();
    m->waypoints = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}};
    m->speed = 4;
    m->endMode = c.mode;
    player_->RunFrame();
    TypeRegistry::Of<WaypointPathMover>()->FindMethod("StartMoving")->call(m, "");
    Seconds(c.seconds);
    Vector3 p = go->transform()->localPosition();
    EXPECT_NEAR(p.x, c.at.x, 1e-4) << static_cast<int>(c.mode) << " " << c.seconds;
    EXPECT_NEAR(p.y, c.at.y, 1e-4) << static_cast<int>(c.mode) << " " << c.seconds;
    EXPECT_EQ(m->isMoving(), c.moving);
    DestroyImmediate(go);
  }
}

TEST_F(EffectsScene, PathMoverWithCoincidentWaypointsDoesNotHang) {
  GameObject* go = GameObject::Create("stuck");
  auto* m = go->AddComponent<WaypointPathMover>();
  m->waypoints = {{1, 1, 0}, {1, 1, 0}};
  m->endMode = PathEndMode::Loop;
  m->StartMoving();
  m->Advance(1);
  EXPECT_EQ(go->transform()->localPosition(), (Vector3{1, 1, 0}));
}

TEST_F(EffectsScene, AxisRotatorTurnsAboutTheObjectsOwnAxis) {
  GameObject* go = GameObject::Create("spinner");
  go->transform()->set_localEulerAngles({0, 90, 0});  // own forward now points along world +x
  auto* r = go->AddComponent<AxisRotator>();
  r->degreesPerSecond = 90;
  Seconds(1);
  // A quarter turn about its own forward (world +x) takes its up from world y onto the z axis.
  Vector3 up = go->transform()->up();
  EXPECT_NEAR(up.y, 0, 1e-4);
  EXPECT_NEAR(std::abs(up.z), 1, 1e-4);
  Vector3 fwd = go->transform()->forward();
  EXPECT_NEAR(fwd.x, 1, 1e-4) << "the axis itself does not move";

  go->transform()->Rotate(Vector3::forward(), 90, Space::World);  // world z this time: forward turns to y
  EXPECT_NEAR(go->transform()->forward().y, 1, 1e-4);
  go->transform()->Rotate(Vector3{}, 90);  // no axis: no turn
  EXPECT_NEAR(go->transform()->forward().y, 1, 1e-4);
}

}  // namespace
}  // namespace engine
