#include "engine/lua/bind/engine_lua.h"

namespace engine {

void RegisterEngineBindings(LuaState& lua) {
  RegisterCoreBindings(lua);
  RegisterPlatformBindings(lua);
  RegisterAssetBindings(lua);
}

}  // namespace engine
