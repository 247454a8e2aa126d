// PanelManager: creates a panel from its own asset bundle and closes it again by name.
//
// CreatePanel(name, func) loads "<data root><name in lower case>.assetbundle" through the resource
// manager, takes the template "<name>Panel", and one frame end later clones it under `parent` (layer
// "Default", scale one, position zero); another frame end later it calls `func` with the panel and logs
// "StartCreatePanel------>>>>" + "<name>Panel". Nothing is created when `parent` already has that child
// or the template is missing. ClosePanel(name) destroys the child "<name>Panel" of `parent`.
// Without a `parent` (nothing in the system assigns one) both log an error and do nothing.
// The handle is released once the task is done with it (called or not).
//
// Lifetime: a manager component; the start-up does not register one. Main thread only; CreatePanel's
// task is advanced by the frame loop.
#pragma once
#include <string>

#include "engine/core/task.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_handle.h"
#include "shell/base/base.h"

class PanelManager : public Manager {
 public:
  engine::Ref<engine::Transform> parent;

  void CreatePanel(std::string name, engine::LuaFunction func);
  void ClosePanel(const std::string& name);

 private:
  engine::Task StartCreatePanel(std::string name, engine::LuaFunction func);
};
