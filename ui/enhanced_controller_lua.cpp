/*
 * Publishes the list controller and the pointer and screen queries of QvLuaCallback to Lua. Most
 * controller methods bind directly, while the three data source methods go through small adapters,
 * because natively they take the list by reference and a script may pass none.
 */
#include "engine/lua/lua_class.h"
#include "ui/enhanced_controller.h"
#include "ui/qv_lua_callback.h"
#include "ui/ui_lua.h"

namespace {

// These adapters turn the script's list pointer into the reference the controller expects. A null
// list gives 0 rows, size 0 or a null view, and the controller is not called.
int CountOf(EnhancedController& c, engine::RecyclingScroller* s) { return s ? c.GetNumberOfCells(*s) : 0; }
float SizeOf(EnhancedController& c, engine::RecyclingScroller* s, int i) { return s ? c.GetCellViewSize(*s, i) : 0; }
engine::RowView* ViewOf(EnhancedController& c, engine::RecyclingScroller* s, int i, int cell) {
  return s ? c.GetCellView(*s, i, cell) : nullptr;
}

}  // namespace

void RegisterEnhancedControllerLua(engine::LuaState& lua) {
  using E = EnhancedController;
  // GetTypes is bound as a static, so scripts can ask for the type name before any controller
  // exists.
  engine::LuaClass<E>(lua, "EnhancedController")
      .Base<engine::Behaviour>()
      .Property<&E::_scroller, &E::_scroller>("_scroller")
      .Property<&E::_cellViewTemplate, &E::_cellViewTemplate>("_cellViewTemplate")
      .Method<&E::InitDelegate>("InitDelegate")
      .Method<&E::RegisterGetCount>("RegisterGetCount")
      .Method<&E::RegisterGetSize>("RegisterGetSize")
      .Method<&E::RegisterRefresh>("RegisterRefresh")
      .Method<&E::RegisterSetSize>("RegisterSetSize")
      .Method<&CountOf>("GetNumberOfCells")
      .Method<&SizeOf>("GetCellViewSize")
      .Method<&ViewOf>("GetCellView")
      .Method<&E::AddNewRow>("AddNewRow")
      .Method<&E::ResizeScroller>("ResizeScroller")
      .Static<&E::GetTypes>("GetTypes");
  engine::LuaClass<QvLuaCallback>(lua, "QvLuaCallback")
      .Ctor<QvLuaCallback()>()
      .Static<&QvLuaCallback::GetPointerPosition>("GetPointerPosition")
      .Static<&QvLuaCallback::GetScreenWidth>("GetScreenWidth")
      .Static<&QvLuaCallback::GetScreenHeight>("GetScreenHeight");
}
