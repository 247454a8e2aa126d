// Script bindings of the picking physics: Collider, BoxCollider, SphereCollider, Ray, RaycastHit,
// Physics.Raycast, LayerMask, and Camera:ScreenPointToRay / ViewportPointToRay (the rays scripts cast).
// Physics.Raycast(ray[, maxDistance[, layerMask]]) answers the nearest RaycastHit, or nil on a miss.
// Register after the UI bindings (they register Camera, which this reopens).
#pragma once

namespace engine {

class LuaState;

void RegisterPhysicsBindings(LuaState& lua);

}  // namespace engine
