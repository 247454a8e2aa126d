/*
 * Registers GameManager in a Lua state on top of Manager, so scripts can run the resource check,
 * the update steps and the script start.
 */
#include "engine/lua/lua_class.h"
#include "shell/update/game_manager.h"
#include "shell/update/update_lua.h"

void RegisterGameManagerLua(engine::LuaState& lua) {
  engine::LuaClass<GameManager>(lua, "GameManager")
      .Base<Manager>()
      .Method<&GameManager::CheckExtractResource>("CheckExtractResource")
      .Method<&GameManager::ResetUpdate>("ResetUpdate")
      .Method<&GameManager::GotoUpdate>("GotoUpdate")
      .Method<&GameManager::OnResourceInited>("OnResourceInited");
}
