// Script bindings of the pools: one registration per class, RegisterServicesPoolsLua for them all.
// Register after the engine's bindings and the shell's (Manager must be registered first).
#pragma once

namespace engine {
class LuaState;
}

void RegisterServicesPoolsLua(engine::LuaState& lua);
void RegisterResNameLua(engine::LuaState& lua);
void RegisterGameObjectPoolLua(engine::LuaState& lua);
void RegisterObjectPoolManagerLua(engine::LuaState& lua);
