/*
 * Publishes the scale type enum and the scaling functions to Lua.
 */
#include "engine/lua/lua_class.h"
#include "ui/screen_scale_util.h"
#include "ui/ui_lua.h"

namespace {

using S = ScreenScaleUtil;
using Begin0 = void (*)();
using Begin1 = void (*)(ScreenScaleType);

}  // namespace

void RegisterScreenScaleUtilLua(engine::LuaState& lua) {
  engine::LuaEnum(lua, "ScreenScaleType")
      .Value("None", ScreenScaleType::None)
      .Value("Center", ScreenScaleType::Center)
      .Value("Fit", ScreenScaleType::Fit)
      .Value("Full", ScreenScaleType::Full);
  // ScaleRate has only a getter here, so scripts cannot assign it; the matrix functions are not
  // registered. BeginScreenScale is overloaded, and the casts through Begin0 and Begin1 select
  // each overload so that both share one script name.
  engine::LuaClass<S>(lua, "ScreenScaleUtil")
      .StaticProperty<&S::ScaleRate>("ScaleRate")
      .StaticProperty<&S::ScaleType, &S::set_ScaleType>("ScaleType")
      .StaticProperty<&S::ScreenSize, &S::set_ScreenSize>("ScreenSize")
      .Static<&S::Update>("Update")
      .Static<static_cast<Begin0>(&S::BeginScreenScale), static_cast<Begin1>(&S::BeginScreenScale)>("BeginScreenScale")
      .Static<&S::EndScreenScale>("EndScreenScale");
}
