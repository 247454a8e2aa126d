// Script bindings of the tween library: Tween (the handle scripts get back: IsActive, IsComplete, Kill,
// duration, elapsed) and the Ease enumeration. Register after the core bindings.
#pragma once

namespace engine {

class LuaState;

void RegisterAnimBindings(LuaState& lua);

}  // namespace engine
