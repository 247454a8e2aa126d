#include "ui/ui_types.h"

#include <mutex>

#include "engine/core/reflect.h"
#include "engine/video/video_types.h"
#include "shell/base/shell_base_types.h"
#include "ui/drag_behaviour.h"
#include "ui/event_trigger_listener.h"
#include "ui/lua_behaviour.h"
#include "ui/panel_manager.h"
#include "ui/qv_input_mgr.h"
#include "ui/ui_manager.h"
#include "ui/video.h"

void RegisterUiFrameworkTypes() {
  static std::once_flag once;
  std::call_once(once, [] {
    RegisterShellBaseTypes();
    engine::RegisterVideoTypes();
    engine::Reflect<LuaBehaviour>("LuaBehaviour").Base<View>();
    engine::Reflect<UIManager>("UIManager").Base<LuaBehaviour>();
    engine::Reflect<PanelManager>("PanelManager").Base<Manager>();
    engine::Reflect<EventTriggerListener>("EventTriggerListener").Base<engine::Behaviour>();
    engine::Reflect<DragBehaviour>("DragBehaviour")
        .Base<engine::Behaviour>()
        .Field("needPanDing", &DragBehaviour::needPanDing)
        .Field("mask", &DragBehaviour::mask)
        .Field("checkMask", &DragBehaviour::checkMask);
    engine::Reflect<DropBehaviour>("DropBehaviour").Base<engine::Behaviour>();
    engine::Reflect<QvInputMgr>("QvInputMgr").Base<engine::Behaviour>();
    engine::Reflect<video>("video")
        .Base<engine::Behaviour>()
        .Field("mvideo", &video::mvideo)
        .Method("OnVideoStop", &video::OnVideoStop);
  });
}
