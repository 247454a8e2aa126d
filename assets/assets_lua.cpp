/*
 * Runs the folder's script registrations, the cache manager before the resource manager.
 */
#include "assets/assets_lua.h"

void RegisterAssetsLua(engine::LuaState& lua) {
  RegisterQvAssetCacheMgrLua(lua);
  RegisterResourceManagerLua(lua);
}
