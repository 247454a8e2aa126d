// Script bindings of the SDK folder: SDKManager (the adaptor and the listener are not script-visible).
// Needs Manager registered first (RegisterBaseLua of shell/lua_manager.h). Main thread.
#pragma once

namespace engine {
class LuaState;
}

void RegisterSdkLua(engine::LuaState& lua);
