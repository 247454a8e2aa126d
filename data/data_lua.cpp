/*
 * Passes one Lua state to four class registrations in turn.
 */
#include "data/data_lua.h"

void RegisterDataLua(engine::LuaState& lua) {
  RegisterByteBufferLua(lua);
  RegisterTimerManagerLua(lua);
  RegisterQvRandLua(lua);
  RegisterQvUtilLua(lua);
}
