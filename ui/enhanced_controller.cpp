/*
 * Answers a recycling list's questions by calling Lua handles, and drives the list's rebuilds. The
 * list pulls: once this object is its data source, a reload leads to calls for the row count, the
 * sizes and the row views, and each goes to its own handle. Exceptions from those calls are caught
 * here and logged, so they do not unwind into the list. Store and OnDestroy together keep the rule
 * that a slot's handle is released before it is replaced or dropped.
 */
#include "ui/enhanced_controller.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/reflect.h"
#include "engine/lua/lua_types.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "ui/ui_types.h"

namespace {

constexpr float kTallHeight = 1440;

void CallRow(const engine::LuaFunction& f, engine::RowView* view, int dataIndex, int cellIndex) {
  // The exception ends here, so a refresh that fails still lets GetCellView go on to the layout
  // update and the set-size call.
  if (!f) return;
  try {
    f.Call(view, dataIndex, cellIndex);
  } catch (const std::exception& ex) {
    engine::Log::Error(ex.what());
  }
}

}  // namespace

void EnhancedController::Store(engine::LuaFunction& slot, engine::LuaFunction func) {
  // The same handle registered again must stay usable.
  if (slot && !(slot == func)) slot.Release();
  // Storing an empty handle is a way to unregister: the old one is released and the slot then
  // counts as missing.
  slot = std::move(func);
}

void EnhancedController::InitDelegate() {
  engine::RecyclingScroller* s = _scroller.get();
  // A data source set earlier by someone else wins, and calling this again after Start changes
  // nothing.
  if (s && !s->dataSource()) s->set_dataSource(this);
}

int EnhancedController::GetNumberOfCells(engine::RecyclingScroller&) {
  if (!_GetCountFunc) return 0;
  try {
    return _GetCountFunc.Call<int>();
  } catch (const std::exception& ex) {
    engine::Log::Error(ex.what());
    return 0;
  }
}

float EnhancedController::GetCellViewSize(engine::RecyclingScroller&, int dataIndex) {
  if (!_GetSizeFunc) return 0;
  try {
    return _GetSizeFunc.Call<float>(dataIndex);
  } catch (const std::exception& ex) {
    engine::Log::Error(ex.what());
    return 0;
  }
}

engine::RowView* EnhancedController::GetCellView(engine::RecyclingScroller& scroller, int dataIndex, int cellIndex) {
  // The list supplies the row view for the template, and dataIndex then tells the script which
  // content to put into it.
  engine::RowView* view = scroller.GetRowView(_cellViewTemplate.get());
  if (!view) return nullptr;
  CallRow(_RefreshFunc, view, dataIndex, cellIndex);
  // The refresh has just changed the row's content, so layout is forced now; otherwise the
  // set-size handle would measure sizes from before the refresh.
  engine::Canvas::ForceUpdateCanvases();
  CallRow(_SetSizeFunc, view, dataIndex, cellIndex);
  return view;
}

void EnhancedController::AddNewRow() {
  engine::RecyclingScroller* s = _scroller.get();
  if (!s) {
    engine::Log::Error("EnhancedController.AddNewRow: no _scroller");
    return;
  }
  // Rows are cleared and the position reset before ResizeScroller, whose two reloads then both
  // begin from an empty list at the top.
  s->ClearAll();
  s->SetScrollPosition(0);
  ResizeScroller();
}

void EnhancedController::ResizeScroller() {
  engine::RecyclingScroller* s = _scroller.get();
  engine::RectTransform* rt = s ? s->rectTransform() : nullptr;
  if (!rt) {
    engine::Log::Error("EnhancedController.ResizeScroller: no _scroller");
    return;
  }
  // The size is read before the height changes, because it is what the last two resizes restore. A
  // 600 by 900 list goes to height 1440, reloads, returns to width 600 and height 900, and reloads
  // again.
  engine::Vector2 size = rt->rect().size();
  rt->SetSizeWithCurrentAnchors(1, kTallHeight);
  s->ReloadData(0);
  rt->SetSizeWithCurrentAnchors(0, size.x);
  rt->SetSizeWithCurrentAnchors(1, size.y);
  s->ReloadData(0);
}

std::string EnhancedController::GetTypes() {
  // Registration comes before the lookup so that the type can be found; the literal name is the
  // fallback when it still is not.
  RegisterUiFrameworkTypes();
  const engine::TypeInfo* t = engine::TypeRegistry::Of<EnhancedController>();
  return t ? t->fullName : "EnhancedController";
}

void EnhancedController::OnDestroy() {
  // Resetting each slot to an empty handle makes a later question from the list answer 0 or skip
  // the call instead of using a released handle.
  for (engine::LuaFunction* f : {&_GetCountFunc, &_GetSizeFunc, &_RefreshFunc, &_SetSizeFunc}) {
    if (*f) f->Release();
    *f = engine::LuaFunction();
  }
}
