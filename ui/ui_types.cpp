/*
 * Fills the engine's type registry with the UI components, their base classes and the fields and
 * methods reachable by name. Shell, web, physics and video types go in first, then the components,
 * with LuaBehaviour ahead of UIManager, which names it as its base. The whole list runs under one
 * process-wide flag.
 */
#include "ui/ui_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "engine/web/web_types.h"
#include "engine/physics/physics_types.h"
#include "engine/ui/recycling_scroller.h"
#include "engine/ui/ui_types.h"
#include "engine/video/video_types.h"
#include "shell/base/shell_base_types.h"
#include "ui/drag_behaviour.h"
#include "ui/enhanced_controller.h"
#include "ui/event_trigger_listener.h"
#include "ui/look_at_camera.h"
#include "ui/lua_behaviour.h"
#include "ui/mouse_moveand_scale.h"
#include "ui/panel_manager.h"
#include "ui/qv_input_mgr.h"
#include "ui/ui_manager.h"
#include "ui/web_view_manager.h"
#include "ui/video.h"

void RegisterUiFrameworkTypes() {
  // Callers on other threads wait until the first run has finished. If that run throws, the flag
  // stays unset and the next call starts the list again from the top.
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterShellBaseTypes();
    engine::RegisterWebTypes();
    engine::RegisterPhysicsTypes();
    engine::RegisterVideoTypes();
    engine::Reflect<LuaBehaviour>("LuaBehaviour").Base<View>();
    engine::Reflect<UIManager>("UIManager").Base<LuaBehaviour>();
    engine::Reflect<PanelManager>("PanelManager").Base<Manager>();
    engine::Reflect<EventTriggerListener>("EventTriggerListener").Base<engine::Behaviour>();
    // The strings are the registry's own keys, independent of the C++ identifiers: renaming a
    // member here does not rename its key, and changing a key breaks whatever looks the field up
    // by the old one.
    engine::Reflect<DragBehaviour>("DragBehaviour")
        .Base<engine::Behaviour>()
        .Field("needPanDing", &DragBehaviour::needPanDing)
        .Field("mask", &DragBehaviour::mask)
        .Field("checkMask", &DragBehaviour::checkMask);
    engine::Reflect<DropBehaviour>("DropBehaviour").Base<engine::Behaviour>();
    engine::Reflect<QvInputMgr>("QvInputMgr").Base<engine::Behaviour>();
    engine::Reflect<WebViewManager>("WebViewManager").Base<engine::Behaviour>().Field("url", &WebViewManager::url);
    engine::Reflect<MouseMoveandScale>("MouseMoveandScale")
        .Base<engine::Behaviour>()
        .Field("p1", &MouseMoveandScale::p1)
        .Field("p2", &MouseMoveandScale::p2);
    engine::Reflect<LookAtCamera>("LookAtCamera").Base<engine::Behaviour>().Field("mCamera", &LookAtCamera::mCamera);
    engine::RegisterUiTypes();  // the list and row view bases
    engine::Reflect<EnhancedController>("EnhancedController")
        .Base<engine::Behaviour>()
        .Field("_scroller", &EnhancedController::_scroller)
        .Field("_cellViewTemplate", &EnhancedController::_cellViewTemplate);
    engine::Reflect<video>("video")
        .Base<engine::Behaviour>()
        .Field("mvideo", &video::mvideo)
        .Method("OnVideoStop", &video::OnVideoStop);
  });
}
