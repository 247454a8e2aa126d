// Script bindings of the animator (Play by name, current state info, speed, update mode), frame
// animations, particle systems (Play, Stop, Clear, Simulate, counts), line renderers, the waypoint path
// mover and the axis rotator. Register after the core bindings.
#pragma once

namespace engine {

class LuaState;

void RegisterEffectsBindings(LuaState& lua);

}  // namespace engine
