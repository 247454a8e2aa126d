/*
 * Passes script queries straight to the engine's Input and Screen, keeping no state between calls.
 */
#include "ui/qv_lua_callback.h"

#include "engine/input/input.h"
#include "engine/platform/application.h"

engine::Vector3 QvLuaCallback::GetPointerPosition() { return engine::Input::mousePosition(); }
int QvLuaCallback::GetScreenWidth() { return engine::Screen::width(); }
int QvLuaCallback::GetScreenHeight() { return engine::Screen::height(); }
