// Script side of ObjectPoolManager; its typed-pool templates share names with these operations, so
// each is bound through a plain function.
#include "assets/lua_map.h"
#include "engine/lua/lua_class.h"
#include "services/object_pool_manager.h"
#include "services/services_lua.h"

namespace {

using M = ObjectPoolManager;
using Str = const std::string&;
using engine::LuaFunction;

// In each wrapper the manager comes first as M&, so a free function can stand where a member
// function would. The pool comes back as a shared_ptr by value, so the caller shares ownership of
// it.
std::shared_ptr<GameObjectPool> CreatePool(M& m, Str name, int init, int max, engine::GameObject* prefab) {
  return m.CreatePool(name, init, max, prefab);
}
std::shared_ptr<GameObjectPool> GetPool(M& m, Str name) { return m.GetPool(name); }
// Only cb is wrapped into a typed callback that takes a GameObject*; lua is handed on as a plain
// script function. Both are moved, so the wrapper keeps no reference to either.
void LuaGetPool(M& m, Str ab, Str res, int init, int max, LuaFunction lua, LuaFunction cb) {
  m.LuaGetPool(ab, res, init, max, std::move(lua), engine::LuaCallback<engine::GameObject*>(std::move(cb)));
}
void LuaGetPool2(M& m, Str ab, Str res, int init, int max, LuaFunction lua, LuaFunction cb) {
  m.LuaGetPool2(ab, res, init, max, std::move(lua), engine::LuaCallback<engine::GameObject*>(std::move(cb)));
}
engine::GameObject* Get(M& m, Str name) { return m.Get(name); }
void Release(M& m, Str name, engine::GameObject* go) { m.Release(name, go); }
// Turns the static data member into a getter, the form StaticProperty is given here; returning a
// const reference avoids copying the vector at this step.
const std::vector<engine::Ref<engine::Object>>& ReleaseList() { return M::releaseList; }

}  // namespace

void RegisterObjectPoolManagerLua(engine::LuaState& lua) {
  // Entries written &M:: bind the member directly, the others go through the wrappers above. The
  // strings are the names scripts use, so changing one breaks its callers.
  engine::LuaClass<M>(lua, "ObjectPoolManager")
      .Base<Manager>()
      .Method<&CreatePool>("CreatePool")
      .Method<&M::CreatePool2>("CreatePool2")
      .Method<&GetPool>("GetPool")
      .Method<&LuaGetPool>("LuaGetPool")
      .Method<&LuaGetPool2>("LuaGetPool2")
      .Method<&M::Cnt>("Cnt")
      .Method<&Get>("Get")
      .Method<&M::isExist>("isExist")
      .Method<&Release>("Release")
      .Method<&M::RemovePool>("RemovePool")
      .Method<&M::UnLoadGo>("UnLoadGo")
      .Method<&M::ReleaseFonts>("ReleaseFonts")
      .Property<&M::m_GameObjectPools>("m_GameObjectPools")
      .StaticProperty<&ReleaseList>("releaseList");
}
