// Script bindings of the data folder: one registration per class, RegisterDataLua for them all.
#pragma once

namespace engine {
class LuaState;
}

void RegisterDataLua(engine::LuaState& lua);
void RegisterByteBufferLua(engine::LuaState& lua);
void RegisterTimerManagerLua(engine::LuaState& lua);  // TimerManager, TimerInfo
// QvRand.New(), QvRand.Instance, SetSeed, Get, GetFloat, QvRand.GetFloatFromInt, QvRand.GetByteFromInt.
void RegisterQvRandLua(engine::LuaState& lua);
// QvUtil: static operations, the constructor, isTiShen / isInitSucc / random.
void RegisterQvUtilLua(engine::LuaState& lua);
