/*
 * Gives scripts the page address, readable and writable, and the call that opens it.
 */
#include "engine/lua/lua_class.h"
#include "ui/ui_lua.h"
#include "ui/web_view_manager.h"

void RegisterWebViewManagerLua(engine::LuaState& lua) {
  using W = WebViewManager;
  engine::LuaClass<W>(lua, "WebViewManager")
      .Base<engine::Behaviour>()
      .Property<&W::url, &W::url>("url")
      .Method<&W::OpenUrl>("OpenUrl");
}
