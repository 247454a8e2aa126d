/*
 * Runs both base binding groups on one Lua state, AppConst first, then the component bases.
 */
#include "shell/base/shell_base_lua.h"

void RegisterShellBaseLua(engine::LuaState& lua) {
  RegisterAppConstLua(lua);
  RegisterBaseLua(lua);
}
