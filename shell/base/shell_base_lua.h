// Script bindings of the shell's base: one registration per class group, RegisterShellBaseLua for them
// all. Register right after the engine's bindings: every manager's binding names Manager as its base.
#pragma once

namespace engine {
class LuaState;
}

void RegisterShellBaseLua(engine::LuaState& lua);
void RegisterAppConstLua(engine::LuaState& lua);  // AppConst
void RegisterBaseLua(engine::LuaState& lua);      // Base, View, Manager
