// Script bindings of the UI toolkit, cameras and input: RectTransform, Canvas, CanvasScaler,
// CanvasGroup, Graphic, Image, Text, Selectable, Button, Toggle, Slider, InputField, ScrollRect, the
// layout groups, Grid, EventSystem, PointerEventData, RectTransformUtility, Camera, Input, InputSimulator, GUI and
// their enumerations.
// Register after the core bindings (bases first). Widget listener lists stay native: scripts bind widget
// events through the framework's panel behaviour.
#pragma once

namespace engine {

class LuaState;

void RegisterUiBindings(LuaState& lua);
// InputSimulator alone (RegisterUiBindings includes it).
void RegisterInputSimulatorBindings(LuaState& lua);

}  // namespace engine
