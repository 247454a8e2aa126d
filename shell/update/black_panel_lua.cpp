/*
 * Registers BlackPanel in a Lua state, so scripts can call UpdateScreen and read or replace the
 * panel's Instance.
 */
#include "engine/lua/lua_class.h"
#include "shell/update/black_panel.h"
#include "shell/update/ui_loading.h"

void RegisterBlackPanelLua(engine::LuaState& lua) {
  engine::LuaClass<BlackPanel>(lua, "BlackPanel")
      .Base<engine::Behaviour>()
      .Method<&BlackPanel::UpdateScreen>("UpdateScreen")
      .StaticProperty<&BlackPanel::Instance, &BlackPanel::set_Instance>("Instance");
}
