/*
 * Registers PanelManager's create and close operations for Lua, with engine::Behaviour as the base
 * class.
 */
#include "engine/lua/lua_class.h"
#include "ui/panel_manager.h"
#include "ui/ui_lua.h"

void RegisterPanelManagerLua(engine::LuaState& lua) {
  engine::LuaClass<PanelManager>(lua, "PanelManager")
      .Base<engine::Behaviour>()
      .Method<&PanelManager::CreatePanel>("CreatePanel")
      .Method<&PanelManager::ClosePanel>("ClosePanel");
}
