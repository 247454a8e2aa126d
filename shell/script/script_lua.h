// Script bindings of the script host: one registration per class group, RegisterScriptHostLua for them
// all. Register after the shell base's (Manager).
#pragma once

namespace engine {
class LuaState;
}

void RegisterScriptHostLua(engine::LuaState& lua);
void RegisterLuaManagerLua(engine::LuaState& lua);  // LuaManager, LuaState
void RegisterNetworkManagerLua(engine::LuaState& lua);
void RegisterLuaHelperLua(engine::LuaState& lua);
void RegisterUtilLua(engine::LuaState& lua);  // Util, with Util.CallMethod into this host
