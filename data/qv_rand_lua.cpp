/*
 * Gives scripts the same generator C++ code uses, so draws from either side advance one sequence
 * and a seed set by one affects both.
 */
#include "data/data_lua.h"
#include "data/qv_rand.h"
#include "engine/lua/lua_class.h"

namespace {

// The shared generator handed to scripts; never freed, like the singleton itself.
std::shared_ptr<QvRand> SharedRand() {
  // The empty deleter is needed because shared_ptr would otherwise delete the singleton.
  static const std::shared_ptr<QvRand> shared(&QvRand::Instance(), [](QvRand*) {});
  return shared;
}

}  // namespace

void RegisterQvRandLua(engine::LuaState& lua) {
  engine::LuaClass<QvRand>(lua, "QvRand")
      .Ctor<QvRand()>()
      .StaticProperty<&SharedRand>("Instance")
      .Method<&QvRand::SetSeed>("SetSeed")
      .Method<&QvRand::Get>("Get")
      .Method<&QvRand::GetFloat>("GetFloat")
      .Static<&QvRand::GetFloatFromInt>("GetFloatFromInt")
      .Static<&QvRand::GetByteFromInt>("GetByteFromInt");
}
