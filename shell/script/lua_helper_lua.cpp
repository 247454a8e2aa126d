/*
 * Binds LuaHelper's static functions for scripts and adds GetType, a raw Lua C function that
 * searches the binding context's class list on each call.
 */
#include "engine/lua/lua_class.h"
#include "shell/script/lua_helper.h"
#include "shell/script/lua_manager.h"
#include "shell/script/script_lua.h"

namespace {

// The global class table bound under that name, or nil.
int GetType(lua_State* L) {
  auto* c = engine::detail::UpContext(L);
  // Raises a Lua error unless the argument is a string or a number, so `name` is not null below.
  const char* name = luaL_checkstring(L, 1);
  for (const auto& cls : c->classes) {
    // Skips empty slots and classes that hold no registry reference, which LUA_NOREF marks.
    if (cls && cls->name == name && cls->table_ref != LUA_NOREF) {
      lua_rawgeti(L, LUA_REGISTRYINDEX, cls->table_ref);
      return 1;
    }
  }
  // The returned integer is the number of results, so an unknown name yields one nil.
  lua_pushnil(L);
  return 1;
}

}  // namespace

void RegisterLuaHelperLua(engine::LuaState& lua) {
  engine::LuaClass<LuaHelper>(lua, "LuaHelper")
      .Static<&LuaHelper::GetPanelManager>("GetPanelManager")
      .Static<&LuaHelper::GetResManager>("GetResManager")
      .Static<&LuaHelper::GetSDKManager>("GetSDKManager")
      .Static<&LuaHelper::GetNetManager>("GetNetManager")
      .Static<&LuaHelper::GetSoundManager>("GetSoundManager")
      .Static<&LuaHelper::GetUIManager>("GetUIManager")
      .Static<&LuaHelper::GetPoolManager>("GetPoolManager")
      .Raw("GetType", &GetType, "LuaHelper.GetType(string) -> any")
      .Static<&LuaHelper::OnCallLuaFunc>("OnCallLuaFunc")
      .Static<&LuaHelper::OnJsonCallFunc>("OnJsonCallFunc");
}
