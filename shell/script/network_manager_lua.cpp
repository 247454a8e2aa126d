/*
 * Exposes NetworkManager to scripts, binding CallMethod as two overloads: a bare function name, or
 * a name with a list of arguments.
 */
#include "engine/lua/lua_class.h"
#include "shell/script/network_manager.h"
#include "shell/script/script_lua.h"

namespace {

ScriptResults CallNoArgs(NetworkManager& m, std::string_view func) { return m.CallMethod(func); }
ScriptResults CallWith(NetworkManager& m, std::string_view func, std::vector<engine::LuaValue> args) {
  return m.CallMethod(func, args);
}

}  // namespace

void RegisterNetworkManagerLua(engine::LuaState& lua) {
  // Manager must be registered on this state earlier, since it is named as the base.
  engine::LuaClass<NetworkManager>(lua, "NetworkManager")
      .Base<Manager>()
      .Method<&NetworkManager::OnInit>("OnInit")
      .Method<&NetworkManager::Unload>("Unload")
      .Method<&CallNoArgs, &CallWith>("CallMethod");
}
