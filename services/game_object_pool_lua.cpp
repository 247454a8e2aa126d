/*
 * Makes ResName and GameObjectPool usable from Lua, so scripts can build a pool and take, return
 * and release objects through the same methods as C++ code.
 */
#include "engine/lua/lua_class.h"
#include "services/game_object_pool.h"
#include "services/res_name.h"
#include "services/services_lua.h"

void RegisterResNameLua(engine::LuaState& lua) {
  engine::LuaClass<ResName>(lua, "ResName")
      .Base<engine::Component>()
      .Property<&ResName::resName, &ResName::resName>("resName");
}

// The constructor takes the initial count before the maximum; both are ints, so a swap goes
// unnoticed.
void RegisterGameObjectPoolLua(engine::LuaState& lua) {
  engine::LuaClass<GameObjectPool>(lua, "GameObjectPool")
      .Ctor<GameObjectPool(std::string, engine::GameObject*, int, int, engine::Transform*, bool)>()
      .Method<&GameObjectPool::NextAvailableObject>("NextAvailableObject")
      .Method<&GameObjectPool::NextAvailableObject2>("NextAvailableObject2")
      .Method<&GameObjectPool::ReturnObjectToPool>("ReturnObjectToPool")
      .Method<&GameObjectPool::Release>("Release")
      .Property<&GameObjectPool::availableObjStack>("availableObjStack");
}
