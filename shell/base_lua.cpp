#include "engine/lua/lua_class.h"
#include "shell/base.h"
#include "shell/lua_manager.h"
#include "shell/sound_manager.h"

// Types only: scripts see managers and views as what they are, with their engine base's members.
void RegisterBaseLua(engine::LuaState& lua) {
  engine::LuaClass<Base>(lua, "Base").Base<engine::Behaviour>();
  engine::LuaClass<View>(lua, "View").Base<Base>();
  engine::LuaClass<Manager>(lua, "Manager").Base<Base>();
  // What LuaHelper.GetSoundManager() hands out; it has no operations of its own yet.
  engine::LuaClass<SoundManager>(lua, "SoundManager").Base<Manager>();
}
