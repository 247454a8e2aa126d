/*
 * Registers the SceneManager and TestAccount bindings on one Lua state.
 */
#include "shell/shell_lua.h"

void RegisterShellLua(engine::LuaState& lua) {
  RegisterSceneManagerLua(lua);
  RegisterTestAccountLua(lua);
}
