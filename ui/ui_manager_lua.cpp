/*
 * Makes UIManager usable from Lua as a class derived from LuaBehaviour, so scripts also get what
 * that base binds. Some script names differ from the C++ ones: mCamera is read as UICamera.
 */
#include "engine/lua/lua_class.h"
#include "ui/ui_lua.h"
#include "ui/ui_manager.h"

void RegisterUIManagerLua(engine::LuaState& lua) {
  using U = UIManager;
  // Properties given two accessors can be read and assigned by scripts; towerCamera and Pool have
  // one and are read-only. getMainCamera returns the camera's game object, while UICamera is the
  // camera component.
  engine::LuaClass<U>(lua, "UIManager")
      .Base<LuaBehaviour>()
      .Method<&U::Init>("Init")
      .Method<&U::Reset>("Reset")
      .Method<&U::SetClickEffect>("SetClickEffect")
      .Method<&U::PreLoad>("PreLoad")
      .Method<&U::GetRootWidth>("GetRootWidth")
      .Method<&U::IgnoreEvent>("IgnoreEvent")
      .Method<&U::BattleStart>("BattleStart")
      .Method<&U::getRoot>("getRoot")
      .Method<&U::getMainCamera>("getMainCamera")
      .Method<&U::getSubRoot>("getSubRoot")
      .Method<&U::Clear>("Clear")
      .Property<&U::mCamera, &U::mCamera>("UICamera")
      .Property<&U::mWorldCamera, &U::mWorldCamera>("WorldCamera")
      .Property<&U::mClanCamera, &U::mClanCamera>("ClanCamera")
      .Property<&U::UIEvent, &U::UIEvent>("UIEvent")
      .Property<&U::UICanvas, &U::UICanvas>("UICanvas")
      .Property<&U::ModelRoot, &U::ModelRoot>("ModelRoot")
      .Property<&U::BtList, &U::BtList>("BtList")
      .Property<&U::ListComplete, &U::ListComplete>("ListComplete")
      .Property<&U::towerCamera>("towerCamera")
      .Property<&U::Pool>("Pool");
}
