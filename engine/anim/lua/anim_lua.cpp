/*
 * Publishes the easing curves by name to Lua, together with a small set of tween methods and
 * properties.
 */
#include "engine/anim/lua/anim_lua.h"

#include "engine/anim/ease.h"
#include "engine/anim/tween.h"
#include "engine/lua/lua_class.h"

namespace engine {

void RegisterAnimBindings(LuaState& lua) {
  // The order must follow the Ease enumeration, because the loop pairs each name with its index:
  // "InQuad" at index 5 becomes Ease::InQuad. If kEaseCount grows without a name added here, the
  // last entries are null pointers.
  static constexpr const char* kEaseNames[kEaseCount] = {
      "Unset",      "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",
      "InCubic",    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",
      "InOutQuint", "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",
      "OutElastic", "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
      "Flash",      "InFlash",      "OutFlash",   "InOutFlash"};
  LuaEnum e(lua, "Ease");
  for (int i = 0; i < kEaseCount; ++i) e.Value(kEaseNames[i], static_cast<Ease>(i));
  LuaClass<Tween>(lua, "Tween")
      .Method<&Tween::IsActive>("IsActive")
      .Method<&Tween::IsComplete>("IsComplete")
      .Method<&Tween::Kill>("Kill")
      .Property<&Tween::duration>("duration")
      .Property<&Tween::elapsed>("elapsed");
}

}  // namespace engine
