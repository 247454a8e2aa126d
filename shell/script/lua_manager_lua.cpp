#include "engine/lua/lua_class.h"
#include "shell/script/lua_manager.h"
#include "shell/script/script_lua.h"

namespace {

void DoFile(LuaManager& m, std::string_view name) { m.DoFile(name); }
ScriptResults CallNoArgs(LuaManager& m, std::string_view name) { return m.CallFunction(name); }
ScriptResults CallWith(LuaManager& m, std::string_view name, std::vector<engine::LuaValue> args) {
  return m.CallFunction(name, args);
}
// The state handed to scripts is a view: the manager owns it, and it dies with the Lua side anyway.
std::shared_ptr<engine::LuaState> State(const LuaManager& m) {
  return std::shared_ptr<engine::LuaState>(m.LUASTATTE(), [](engine::LuaState*) {});
}

}  // namespace

void RegisterLuaManagerLua(engine::LuaState& lua) {
  engine::LuaClass<engine::LuaState>(lua, "LuaState");
  engine::LuaClass<LuaManager>(lua, "LuaManager")
      .Base<Manager>()
      .Method<&LuaManager::InitStart>("InitStart")
      .Method<&DoFile>("DoFile")
      .Method<&CallNoArgs, &CallWith>("CallFunction")
      .Method<&LuaManager::LuaGC>("LuaGC")
      .Method<&LuaManager::Close>("Close")
      .Property<&State>("LUASTATTE");
}
