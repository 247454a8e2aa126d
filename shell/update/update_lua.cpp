/*
 * Runs the thread manager's, game manager's and loading screens' registrations.
 */
#include "shell/update/update_lua.h"

#include "shell/update/ui_loading.h"

void RegisterUpdateLua(engine::LuaState& lua) {
  RegisterThreadManagerLua(lua);
  RegisterGameManagerLua(lua);
  RegisterLoadingScreenLua(lua);
}
