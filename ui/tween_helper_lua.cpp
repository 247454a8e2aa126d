/*
 * Publishes TweenHelper to Lua under the same names as in C++. The tween operations and Kill are
 * static and need no object.
 */
#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua_class.h"
#include "ui/tween_helper.h"
#include "ui/ui_lua.h"

void RegisterTweenHelperLua(engine::LuaState& lua) {
  using T = TweenHelper;
  // KillAll and Pause are non-static members and so are bound with Method; the constructor is
  // registered so that scripts can make the instance to call them on.
  engine::LuaClass<T>(lua, "TweenHelper")
      .Ctor<T()>()
      .Static<&T::MoveXYZ>("MoveXYZ")
      .Static<&T::Move>("Move")
      .Static<&T::Move2>("Move2")
      .Static<&T::Size>("Size")
      .Static<&T::ScaleXYZ>("ScaleXYZ")
      .Static<&T::Scale>("Scale")
      .Static<&T::Scale2>("Scale2")
      .Static<&T::Text>("Text")
      .Static<&T::ChineseText>("ChineseText")
      .Static<&T::Fade>("Fade")
      .Static<&T::Path>("Path")
      .Static<&T::Number>("Number")
      .Static<&T::NumberEase>("NumberEase")
      .Static<&T::Empty>("Empty")
      .Static<&T::Kill>("Kill")
      .Method<&T::KillAll>("KillAll")
      .Method<&T::Pause>("Pause");
}
