#include "engine/lua/lua_class.h"
#include "ui/ui_lua.h"
#include "ui/video.h"

// The class only, so scripts can add and find the component; it offers no operation of its own.
void RegisterVideoLua(engine::LuaState& lua) { engine::LuaClass<video>(lua, "video").Base<engine::Behaviour>(); }
