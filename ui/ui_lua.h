// Script bindings of the panel behaviour, UI roots and screen scaling: LuaBehaviour, DragBehaviour,
// DropBehaviour, EventTriggerListener, UIManager, PanelManager, ScreenScaleUtil, ScreenScaleType,
// TweenHelper, WebViewManager, EnhancedController, QvLuaCallback.
// Register after the engine's bindings (engine::RegisterEngineBindings: Behaviour, ScrollRect, Camera,
// PointerEventData, Tween, ...) and the services' (ObjectPoolManager, for UIManager.Pool).
#pragma once

namespace engine {
class LuaState;
}

void RegisterUiFrameworkLua(engine::LuaState& lua);

// One registration per class group; RegisterUiFrameworkLua calls them all (bases first).
void RegisterLuaBehaviourLua(engine::LuaState& lua);
void RegisterEventTriggerListenerLua(engine::LuaState& lua);
void RegisterDragBehaviourLua(engine::LuaState& lua);
void RegisterUIManagerLua(engine::LuaState& lua);
void RegisterPanelManagerLua(engine::LuaState& lua);
void RegisterScreenScaleUtilLua(engine::LuaState& lua);
void RegisterTweenHelperLua(engine::LuaState& lua);
void RegisterWebViewManagerLua(engine::LuaState& lua);
void RegisterEnhancedControllerLua(engine::LuaState& lua);
void RegisterVideoLua(engine::LuaState& lua);
