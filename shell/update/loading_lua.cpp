/*
 * Exposes the panel to Lua as "Loading"; scripts reach the singleton through Instance, which they
 * can also assign.
 */
#include "engine/lua/lua_class.h"
#include "shell/update/loading.h"
#include "shell/update/ui_loading.h"

void RegisterLoadingLua(engine::LuaState& lua) {
  engine::LuaClass<Loading>(lua, "Loading")
      .Base<engine::Behaviour>()
      .Method<&Loading::Show>("Show")
      .Method<&Loading::Hide>("Hide")
      .StaticProperty<&Loading::Instance, &Loading::set_Instance>("Instance");
}
