// EnhancedController: the data source of a RecyclingScroller whose rows the scripts decide. Scripts
// register four function handles and the controller answers the list's questions with them:
//   count    ()                              -> number of rows (0 without a handle)
//   size     (data index)                    -> row size along the scroll direction (0 without one)
//   refresh  (row view, data index, cell index)   fills a row view
//   set-size (row view, data index, cell index)   adjusts it after the UI layout was recomputed
// The row view passed is the RowView component (a ChatCell, say) taken from `_scroller` for
// `_cellViewTemplate`. A script error in a handle is logged and answers as if the handle were missing.
//
// The controller owns its handles: registering another releases the one held (a handle that scripts
// kept elsewhere then fails as released), and destruction releases all four.
// Lifetime: a component on the list's object or beside it. Main thread only.
#pragma once
#include <string>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/lua/lua_handle.h"
#include "engine/ui/recycling_scroller.h"

class EnhancedController : public engine::Behaviour, public engine::RecyclingScrollerDataSource {
 public:
  engine::Ref<engine::RecyclingScroller> _scroller;
  engine::Ref<engine::RowView> _cellViewTemplate;

  // Makes the controller the list's data source when the list has none.
  void InitDelegate();
  void RegisterGetCount(engine::LuaFunction func) { Store(_GetCountFunc, std::move(func)); }
  void RegisterGetSize(engine::LuaFunction func) { Store(_GetSizeFunc, std::move(func)); }
  void RegisterRefresh(engine::LuaFunction func) { Store(_RefreshFunc, std::move(func)); }
  void RegisterSetSize(engine::LuaFunction func) { Store(_SetSizeFunc, std::move(func)); }

  int GetNumberOfCells(engine::RecyclingScroller& scroller) override;
  float GetCellViewSize(engine::RecyclingScroller& scroller, int dataIndex) override;
  // Null (after logging) without a list or a template.
  engine::RowView* GetCellView(engine::RecyclingScroller& scroller, int dataIndex, int cellIndex) override;

  // Empties the list, scrolls it to the top and rebuilds its rows.
  void AddNewRow();
  // Reloads once at a height of 1440 (so the rows for a tall view exist and are laid out), then at the
  // list's own size.
  void ResizeScroller();

  // The registered type name, which GameObject.AddComponent accepts.
  static std::string GetTypes();

  const engine::LuaFunction& countFunc() const { return _GetCountFunc; }
  const engine::LuaFunction& sizeFunc() const { return _GetSizeFunc; }
  const engine::LuaFunction& refreshFunc() const { return _RefreshFunc; }
  const engine::LuaFunction& setSizeFunc() const { return _SetSizeFunc; }

 protected:
  void Start() override { InitDelegate(); }
  void OnDestroy() override;

 private:
  static void Store(engine::LuaFunction& slot, engine::LuaFunction func);

  engine::LuaFunction _GetCountFunc;
  engine::LuaFunction _GetSizeFunc;
  engine::LuaFunction _RefreshFunc;
  engine::LuaFunction _SetSizeFunc;
};
