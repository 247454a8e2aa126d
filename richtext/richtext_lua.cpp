#include "richtext/richtext_lua.h"

#include "engine/lua/lua_class.h"

void RegisterRichTextLua(engine::LuaState& lua) { (void)lua; }
