/*
 * Exposes the input simulator to Lua. Pointer and wheel gestures accept either a screen point or
 * an object; the object forms turn the object into a point with ScreenPointOf and then queue the
 * same gesture. The point is fixed at the call, so an object that moves before its step plays is
 * not followed.
 */
#include "engine/core/game_object.h"
#include "engine/lua/lua_class.h"
#include "engine/ui/input_simulator.h"
#include "engine/ui/lua/ui_lua.h"

namespace engine {
namespace {

using S = InputSimulator;

// Object forms: the gesture aims at the centre of the object's rectangle.
void PressAt(GameObject* go) { S::Press(S::ScreenPointOf(go)); }
void ReleaseAt(GameObject* go) { S::Release(S::ScreenPointOf(go)); }
void ClickAt(GameObject* go) { S::Click(S::ScreenPointOf(go)); }
void DragBetween(GameObject* from, GameObject* to, int steps) {
  // Both points are found before anything is queued, so an object without a rectangle throws and
  // leaves no half-finished drag behind.
  S::Drag(S::ScreenPointOf(from), S::ScreenPointOf(to), steps);
}
void ScrollAt(GameObject* go, Vector2 delta) { S::Scroll(S::ScreenPointOf(go), delta); }
// The reverse of busy, as a plain function for scripts to call or pass as a condition.
bool IsIdle() { return !S::busy(); }

using ByPoint = void (*)(Vector2);
using ByObject = void (*)(GameObject*);
using DragByPoint = void (*)(Vector2, Vector2, int);
using DragByObject = void (*)(GameObject*, GameObject*, int);
using ScrollByPoint = void (*)(Vector2, Vector2);
using ScrollByObject = void (*)(GameObject*, Vector2);

}  // namespace

void RegisterInputSimulatorBindings(LuaState& lua) {
  LuaClass<S>(lua, "InputSimulator")
      .Static<static_cast<ByPoint>(&S::Press), static_cast<ByObject>(&PressAt)>("Press")
      .Static<static_cast<ByPoint>(&S::Release), static_cast<ByObject>(&ReleaseAt)>("Release")
      .Static<static_cast<ByPoint>(&S::Click), static_cast<ByObject>(&ClickAt)>("Click")
      .Static<static_cast<DragByPoint>(&S::Drag), static_cast<DragByObject>(&DragBetween)>("Drag")
      .Static<static_cast<ScrollByPoint>(&S::Scroll), static_cast<ScrollByObject>(&ScrollAt)>("Scroll")
      .Static<&S::Type>("Type")
      .Static<&S::Key>("Key")
      .Static<&S::ScreenPointOf>("ScreenPointOf")
      .Static<&IsIdle>("IsIdle")
      .StaticProperty<&S::busy>("busy");
}

}  // namespace engine
