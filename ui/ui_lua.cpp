/*
 * Registers the native types first, then binds the UI class groups to the Lua state, with
 * LuaBehaviour ahead of UIManager, which extends it.
 */
#include "ui/ui_lua.h"

#include "ui/lua_behaviour.h"
#include "ui/ui_types.h"

void RegisterUiFrameworkLua(engine::LuaState& lua) {
  RegisterUiFrameworkTypes();
  RegisterEventTriggerListenerLua(lua);
  RegisterLuaBehaviourLua(lua);
  RegisterDragBehaviourLua(lua);
  RegisterUIManagerLua(lua);
  RegisterPanelManagerLua(lua);
  RegisterScreenScaleUtilLua(lua);
  RegisterTweenHelperLua(lua);
  RegisterWebViewManagerLua(lua);
  RegisterEnhancedControllerLua(lua);
  RegisterVideoLua(lua);
}
