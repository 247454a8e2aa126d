#include "engine/lua/lua_class.h"
#include "shell/base/base.h"
#include "shell/base/shell_base_lua.h"

// Types only: scripts see managers and views as what they are, with their engine base's members.
void RegisterBaseLua(engine::LuaState& lua) {
  engine::LuaClass<Base>(lua, "Base").Base<engine::Behaviour>();
  engine::LuaClass<View>(lua, "View").Base<Base>();
  engine::LuaClass<Manager>(lua, "Manager").Base<Base>();
}
