/*
 * Binds just the pooling classes and the pool tag to one Lua state.
 */
#include "services/services_pools_lua.h"

void RegisterServicesPoolsLua(engine::LuaState& lua) {
  RegisterResNameLua(lua);
  RegisterGameObjectPoolLua(lua);
  RegisterObjectPoolManagerLua(lua);
}
