// Script bindings of the services: one registration per class, RegisterServicesLua for them all.
// Register after the engine's bindings and the shell base's (Manager must be registered first).
#pragma once

namespace engine {
class LuaState;
}

void RegisterServicesLua(engine::LuaState& lua);
void RegisterResNameLua(engine::LuaState& lua);
void RegisterGameObjectPoolLua(engine::LuaState& lua);
void RegisterObjectPoolManagerLua(engine::LuaState& lua);
void RegisterSoundManagerLua(engine::LuaState& lua);
