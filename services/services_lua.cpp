/*
 * Exposes sound and pooling to scripts by running each class's registration on one Lua state.
 */
#include "services/services_lua.h"

void RegisterServicesLua(engine::LuaState& lua) {
  RegisterSoundManagerLua(lua);
  RegisterResNameLua(lua);
  RegisterGameObjectPoolLua(lua);
  RegisterObjectPoolManagerLua(lua);
}
