#include "data/qv_rand.h"
#include "data/qv_util.h"
#include "engine/lua/lua_state.h"
#include "services/services_pools_lua.h"
#include "shell/lua_manager.h"
#include "shell/ui_loading.h"

void RegisterThreadManagerLua(engine::LuaState& lua);  // thread_manager_lua.cpp: ThreadEvent, NotiData too

void RegisterShellLua(engine::LuaState& lua) {
  RegisterAppConstLua(lua);
  RegisterBaseLua(lua);  // bases before the managers
  RegisterLuaManagerLua(lua);
  RegisterNetworkManagerLua(lua);
  RegisterThreadManagerLua(lua);
  RegisterLuaHelperLua(lua);
  RegisterUtilLua(lua);
  RegisterByteBufferLua(lua);
  RegisterTimerManagerLua(lua);
  RegisterGameManagerLua(lua);
  RegisterSceneManagerLua(lua);
  RegisterTestAccountLua(lua);
  RegisterLoadingScreenLua(lua);
  RegisterServicesPoolsLua(lua);
  RegisterQvRandLua(lua);
  RegisterQvUtilLua(lua);
}
