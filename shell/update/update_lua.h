// Script bindings of the resource update: one registration per class group, RegisterUpdateLua for them
// all. Register after the shell base's (Manager, View).
#pragma once

namespace engine {
class LuaState;
}

void RegisterUpdateLua(engine::LuaState& lua);
void RegisterThreadManagerLua(engine::LuaState& lua);  // ThreadManager, ThreadEvent, NotiData
void RegisterGameManagerLua(engine::LuaState& lua);
