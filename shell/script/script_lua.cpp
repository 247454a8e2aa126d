/*
 * Registers the script host's four binding groups on one Lua state.
 */
#include "shell/script/script_lua.h"

void RegisterScriptHostLua(engine::LuaState& lua) {
  RegisterLuaManagerLua(lua);
  RegisterNetworkManagerLua(lua);
  RegisterLuaHelperLua(lua);
  RegisterUtilLua(lua);
}
