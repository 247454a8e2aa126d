#include "engine/lua/lua_class.h"
#include "services/services_lua.h"
#include "services/sound_manager.h"

void RegisterSoundManagerLua(engine::LuaState& lua) {
  // What LuaHelper.GetSoundManager() hands out; it has no operations of its own yet.
  engine::LuaClass<SoundManager>(lua, "SoundManager").Base<Manager>();
}
