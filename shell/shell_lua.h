// Script bindings of the shell's top: one registration per class, RegisterShellLua for them all.
#pragma once

namespace engine {
class LuaState;
}

void RegisterShellLua(engine::LuaState& lua);
void RegisterSceneManagerLua(engine::LuaState& lua);
void RegisterTestAccountLua(engine::LuaState& lua);
