/*
 * Binds the drag and drop components to Lua as two classes, both declared on top of
 * engine::Behaviour. Scripts install their callbacks through the Set methods, and the On methods
 * are bound beside them, so a script can also call an event handler directly.
 */
#include "engine/lua/lua_class.h"
#include "ui/drag_behaviour.h"
#include "ui/ui_lua.h"

void RegisterDragBehaviourLua(engine::LuaState& lua) {
  using D = DragBehaviour;
  // The quoted strings are the names scripts look up, so a C++ member can be renamed without
  // touching scripts as long as its string stays.
  engine::LuaClass<D>(lua, "DragBehaviour")
      .Base<engine::Behaviour>()
      .Property<&D::obj>("obj")
      .Property<&D::needPanDing>("needPanDing")
      .Property<&D::mask>("mask")
      .Property<&D::checkMask>("checkMask")
      .Method<&D::SetGO>("SetGO")
      .Method<&D::SetDrag>("SetDrag")
      .Method<&D::SetBeginDrag>("SetBeginDrag")
      .Method<&D::SetEndDrag>("SetEndDrag")
      .Method<&D::SetCanvas>("SetCanvas")
      .Method<&D::SetMask>("SetMask")
      .Method<&D::OnBeginDrag>("OnBeginDrag")
      .Method<&D::OnDrag>("OnDrag")
      .Method<&D::OnEndDrag>("OnEndDrag");
  engine::LuaClass<DropBehaviour>(lua, "DropBehaviour")
      .Base<engine::Behaviour>()
      .Property<&DropBehaviour::obj>("obj")
      .Method<&DropBehaviour::SetGO>("SetGO")
      .Method<&DropBehaviour::SetDrop>("SetDrop")
      .Method<&DropBehaviour::OnDrop>("OnDrop");
}
