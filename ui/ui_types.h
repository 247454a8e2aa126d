// The framework's UI components in the engine's type registry: LuaBehaviour, UIManager, PanelManager,
// EventTriggerListener, DragBehaviour, DropBehaviour, QvInputMgr, MouseMoveandScale, LookAtCamera (and the
// engine's colliders they pick), EnhancedController. Templates and AddComponent find them by these names,
// and cloning copies them (script handles are not copied: a clone starts without bindings).
// Call once at start-up, before templates that use them are built; repeated calls do nothing.
#pragma once

void RegisterUiFrameworkTypes();
