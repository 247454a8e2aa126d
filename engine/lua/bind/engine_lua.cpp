/*
 * Fills a Lua state with the engine's script classes in one call: four groups that are always
 * present, then each optional group whose QV_HAVE macro is defined.
 */
#include "engine/lua/bind/engine_lua.h"

#ifdef QV_HAVE_UI_LUA
#include "engine/ui/lua/ui_lua.h"
#endif
#ifdef QV_HAVE_ANIM_LUA
#include "engine/anim/lua/anim_lua.h"
#endif
#ifdef QV_HAVE_WEB_LUA
#include "engine/web/lua/web_lua.h"
#endif
#ifdef QV_HAVE_PHYSICS_LUA
#include "engine/physics/lua/physics_lua.h"
#endif
#ifdef QV_HAVE_VIDEO_LUA
#include "engine/video/lua/video_lua.h"
#endif
#ifdef QV_HAVE_EFFECTS_LUA
#include "engine/effects/lua/effects_lua.h"
#endif

namespace engine {

void RegisterEngineBindings(LuaState& lua) {
  // Core comes first because it holds Object and Component, and InheritFrom copies a base's
  // members at the moment a derived class is linked.
  RegisterCoreBindings(lua);
  RegisterPlatformBindings(lua);
  RegisterAssetBindings(lua);
  RegisterAudioBindings(lua);
#ifdef QV_HAVE_UI_LUA
  RegisterUiBindings(lua);
#endif
#ifdef QV_HAVE_ANIM_LUA
  RegisterAnimBindings(lua);
#endif
#ifdef QV_HAVE_WEB_LUA
  RegisterWebBindings(lua);
#endif
#ifdef QV_HAVE_PHYSICS_LUA
  RegisterPhysicsBindings(lua);
#endif
#ifdef QV_HAVE_VIDEO_LUA
  RegisterVideoBindings(lua);
#endif
#ifdef QV_HAVE_EFFECTS_LUA
  RegisterEffectsBindings(lua);
#endif
}

}  // namespace engine
