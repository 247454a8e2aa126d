/*
 * Exposes ResourceManager to Lua with its Manager base and two methods; the shared field is not
 * registered.
 */
#include "assets/assets_lua.h"
#include "assets/resource_manager.h"
#include "engine/lua/lua_class.h"

void RegisterResourceManagerLua(engine::LuaState& lua) {
  engine::LuaClass<ResourceManager>(lua, "ResourceManager")
      .Base<Manager>()
      .Method<&ResourceManager::initialize>("initialize")
      .Method<&ResourceManager::LoadBundle>("LoadBundle");
}
